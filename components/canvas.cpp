#include "canvas.h"

// STUB: to be implemented.
namespace quarn {
void Canvas::LineTo(int x, int y) { pos_ = QPoint(x, y); }
void Canvas::Polyline(int, int, int, int) {}
void Canvas::Rectangle(int, int, int, int) {}
void Canvas::FillRect(int, int, int, int) {}
void Canvas::TextOut(int, int, const QString&) {}
void Canvas::TextOutRotated(int, int, const QString&) {}
int Canvas::TextWidth(const QString&) const { return 0; }
int Canvas::TextHeight(const QString&) const { return 0; }
}  // namespace quarn
