#include "app/shared/page_controls.h"

#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/copy_glyph.h"
#include "components/colors.h"

namespace quarn {

void SetPageBackground(QWidget* page) {
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, QColor(ResolveColor(clBtnFace, palette)));
  page->setPalette(palette);
  page->setAutoFillBackground(true);
}

QToolButton* NewCopyButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setGeometry(80, 4, 25, 25);
  button->setAutoRaise(true);
  // A speed button never takes the focus.
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(QIcon(CopyGlyph()));
  button->setIconSize(QSize(20, 19));
  button->setToolTip(QStringLiteral("Kopieren als Text"));
  return button;
}

QPushButton* NewStartButton(QWidget* parent, const QString& hint) {
  auto* button = new QPushButton(kStartCaption, parent);
  button->setGeometry(4, 4, 73, 25);
  button->setToolTip(hint);
  button->setDefault(true);
  return button;
}

QFrame* NewToolBar(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QFrame(page);
  bar->setFrameStyle(QFrame::NoFrame);
  bar->setFixedHeight(33);
  layout->addWidget(bar);
  return bar;
}

}  // namespace quarn
