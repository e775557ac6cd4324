#include "app/shared/page_controls.h"

#include <QWidget>

#include "components/colors.h"

namespace quarn {

void SetPageBackground(QWidget* page) {
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, QColor(ResolveColor(clBtnFace, palette)));
  page->setPalette(palette);
  page->setAutoFillBackground(true);
}

void SetTabOrder(std::initializer_list<QWidget*> controls) {
  QWidget* previous = nullptr;
  for (QWidget* control : controls) {
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace quarn
