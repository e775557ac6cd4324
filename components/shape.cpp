#include "components/shape.h"

#include <QPainter>

namespace quarn {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::SetPenColor(TColor color) {
  if (color == penColor_) return;
  penColor_ = color;
  update();
}

void Shape::SetBrushColor(TColor color) {
  if (color == brushColor_) return;
  brushColor_ = color;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, QColor(ResolveColor(brushColor_, palette())));
  // The outline covers the outermost pixels, so a shape two pixels high shows
  // only its pen colour.
  painter.setPen(QPen(QColor(ResolveColor(penColor_, palette())), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace quarn
