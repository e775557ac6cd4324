#include "anal.h"

// STUB: to be implemented.
namespace quarn {
TAnal::TAnal(QWidget* parent) : GraphicControl(parent) { resize(190, 145); }
void TAnal::SetBKColor(TColor v) { FBKColor = v; }
void TAnal::SetBBColor(TColor v) { FBBColor = v; }
void TAnal::SetNeedleColor(TColor v) { FNeedleColor = v; }
void TAnal::SetValue(int v) { FValue = v; }
void TAnal::SetMax(int v) { FMax = v; }
void TAnal::SetMinor(int v) { FMinor = v; }
void TAnal::SetScale(const QString& v) { FScale = v; }
void TAnal::SetCaption(const QString& v) { FCaption = v; }
void TAnal::Paint() { BeginPaint(); update(); }
}  // namespace quarn
