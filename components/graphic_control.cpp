#include "graphic_control.h"

#include <QPainter>

// STUB: to be implemented.
namespace quarn {
GraphicControl::GraphicControl(QWidget* parent) : QWidget(parent) {}
void GraphicControl::Invalidate() { dirty_ = true; update(); }
void GraphicControl::FlushPaint() { if (dirty_) Paint(); }
void GraphicControl::BeginPaint() { dirty_ = false; ++paintCount_; }
void GraphicControl::paintEvent(QPaintEvent*) {
  FlushPaint();
  QPainter p(this);
  p.drawImage(0, 0, surface_);
}
void GraphicControl::resizeEvent(QResizeEvent*) {
  surface_ = QImage(size(), QImage::Format_RGB32);
  Invalidate();
}
void GraphicControl::changeEvent(QEvent* e) { QWidget::changeEvent(e); }
}  // namespace quarn
