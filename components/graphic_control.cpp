#include "components/graphic_control.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace quarn {

GraphicControl::GraphicControl(QWidget* parent) : QWidget(parent) {
  // Every pixel comes from the surface; Qt need not clear behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphicControl::PropertyChanged() {
  if (batches_ > 0) {
    paintBatched_ = true;
    return;
  }
  Paint();
}

GraphicControl::PaintBatch::~PaintBatch() {
  if (--control_.batches_ > 0 || !control_.paintBatched_) return;
  control_.paintBatched_ = false;
  control_.Paint();
}

void GraphicControl::Invalidate() {
  dirty_ = true;
  update();
}

void GraphicControl::FlushPaint() {
  if (dirty_) Paint();
}

void GraphicControl::BeginPaint() {
  // A hidden widget gets its resize event only when shown, but setters paint
  // at once: the surface follows the size here as well.
  if (surface_.size() != size()) NewSurface();
  canvas_.SetPalette(palette());
  dirty_ = false;
  ++paintCount_;
  update();
}

void GraphicControl::NewSurface() {
  surface_ = size().isEmpty() ? QImage() : QImage(size(), QImage::Format_RGB32);
  surface_.fill(Qt::black);
}

void GraphicControl::paintEvent(QPaintEvent*) {
  FlushPaint();
  if (surface_.isNull()) return;
  QPainter p(this);
  // On a scaled screen each surface pixel becomes a block of device pixels;
  // the picture is exact to the pixel, so it is never smoothed.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(0, 0, surface_);
  // Over the picture, never into it (Qt repaints on focus changes): the surface, saved and copied
  // as it is, stays free of the frame.
  if (hasFocus()) {
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
  }
}

void GraphicControl::resizeEvent(QResizeEvent*) {
  if (surface_.size() != size()) {
    NewSurface();
    Invalidate();
  }
}

void GraphicControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // System colours resolve through the palette, so a new palette is a new picture.
  if (event->type() == QEvent::PaletteChange) Invalidate();
}

}  // namespace quarn
