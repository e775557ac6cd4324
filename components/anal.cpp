#include "components/anal.h"

#include <cmath>
#include <numbers>

namespace quarn {

AnalGeometry AnalGeometryFor(int width, int height) {
  AnalGeometry g;
  g.R = (height + width) / 2;
  g.F = (g.R * 5) / 9;
  g.CY = g.R - (g.R - g.F) / 2;
  g.CX = width / 2;
  g.L = (g.R - g.F) / 2 - (g.R * 9) / 10;
  return g;
}

QPoint AnalGeometry::P(double angle, double k) const {
  const double a = angle / 180 * std::numbers::pi;
  const double len = L * k;
  // Halves to even: the default rounding mode.
  return {CX + int(std::nearbyint(std::cos(a) * len)), CY + int(std::nearbyint(std::sin(a) * len))};
}

double NeedleAngle(int value, int max) {
  return 90.0 * value / max + 45;
}

namespace {

// Stores a changed value; the caller paints when it returns true.
template <typename T>
bool Store(T& field, const T& value) {
  if (value == field) return false;
  field = value;
  return true;
}

}  // namespace

TAnal::TAnal(QWidget* parent) : GraphicControl(parent) {
  resize(190, 145);
}

void TAnal::SetBKColor(TColor value) {
  if (Store(FBKColor, value)) Paint();
}

void TAnal::SetBBColor(TColor value) {
  if (Store(FBBColor, value)) Paint();
}

void TAnal::SetNeedleColor(TColor value) {
  if (Store(FNeedleColor, value)) Paint();
}

void TAnal::SetValue(int value) {
  if (Store(FValue, value)) Paint();
}

void TAnal::SetMax(int value) {
  if (value > 1 && Store(FMax, value)) Paint();
}

void TAnal::SetMinor(int value) {
  if (value >= 0 && value <= 10 && Store(FMinor, value)) Paint();
}

void TAnal::SetScale(const QString& value) {
  if (value.size() > 2 && Store(FScale, value)) Paint();
}

void TAnal::SetCaption(const QString& value) {
  if (Store(FCaption, value)) Paint();
}

void TAnal::Paint() {
  BeginPaint();
  QString s = FScale;
  const QString caption = FCaption;

  // Composed off screen on a fresh surface (default pen, brush and font) and
  // copied in one step.
  QImage bitmap = surface_.isNull() ? QImage() : QImage(size(), QImage::Format_RGB32);
  Canvas c(&bitmap);
  c.SetPalette(canvas_.Palette());
  const int w = width();
  const int h = height();

  int n = int(s.count(QLatin1Char(';')));
  if (n == 0) n = 1;
  const AnalGeometry g = AnalGeometryFor(w, h);

  c.SetTextAlign(TA_CENTER);

  c.Pen.Color = FBKColor;
  c.Brush.Color = FBKColor;
  c.Rectangle(0, 0, w, g.F);

  c.TextOut(g.CX, g.F - 20, caption);

  c.Pen.Color = clBlack;
  for (int i = 0; i <= n; ++i) {
    double a = 90.0 * i / n + 45;
    QPoint p1 = g.P(a, 0.86);
    QPoint p2 = g.P(a, 1.0);
    c.MoveTo(p1.x(), p1.y());
    c.LineTo(p2.x(), p2.y());

    const QPoint at = g.P(a, 1.1);
    QString label = s;
    const qsizetype sep = s.indexOf(QLatin1Char(';'));
    if (sep >= 0) {
      label = s.left(sep);
      s = s.mid(sep + 1);
    }
    c.TextOut(at.x(), at.y(), label);

    if (a < 135 && FMinor > 0) {
      const double step = (90.0 / n) / (FMinor + 1);
      for (int j = 0; j < FMinor; ++j) {
        a += step;
        p1 = g.P(a, 0.92);
        p2 = g.P(a, 0.86);
        c.MoveTo(p1.x(), p1.y());
        c.LineTo(p2.x(), p2.y());
      }
    }
  }

  c.Pen.Color = FNeedleColor;
  const QPoint tip = g.P(NeedleAngle(FValue, FMax), 1.0);
  c.MoveTo(g.CX, g.CY);
  c.LineTo(tip.x(), tip.y());

  c.Brush.Color = FBBColor;
  c.Pen.Color = FBBColor;
  c.Rectangle(0, g.F, w, h);

  c.TextOut(g.CX, g.F + 20, QString::number(FValue));

  surface_ = std::move(bitmap);
}

}  // namespace quarn
