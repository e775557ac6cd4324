#include "components/analog_meter.h"

#include <cmath>
#include <numbers>

#include <QAccessible>
#include <QAccessibleValueChangeEvent>

#include "components/accessible.h"

namespace quarn {

MeterGeometry MeterGeometryFor(int width, int height) {
  MeterGeometry g;
  g.baseLength = (height + width) / 2;
  g.faceHeight = (g.baseLength * 5) / 9;
  g.pivotY = g.baseLength - (g.baseLength - g.faceHeight) / 2;
  g.pivotX = width / 2;
  g.needleLength = (g.baseLength - g.faceHeight) / 2 - (g.baseLength * 9) / 10;
  return g;
}

QPoint MeterGeometry::PointAt(double angle, double k) const {
  const double a = angle / 180 * std::numbers::pi;
  const double len = needleLength * k;
  // Halves to even: the default rounding mode.
  return {pivotX + int(std::nearbyint(std::cos(a) * len)),
          pivotY + int(std::nearbyint(std::sin(a) * len))};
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

AnalogMeter::AnalogMeter(QWidget* parent) : GraphicControl(parent) {
  resize(190, 145);
  InstallAccessibleControls();
  // A stop for the keyboard, so a screen reader reads the meter on the way.
  setFocusPolicy(Qt::TabFocus);
}

void AnalogMeter::SetSpokenValue(double value, const QString& text) {
  spokenValue_ = value;
  if (!Store(spokenText_, text)) return;
  QAccessibleValueChangeEvent event(this, value);
  QAccessible::updateAccessibility(&event);
  emit SpokenValueChanged(value, text);
}

void AnalogMeter::SetSpokenRange(double min, double max) {
  spokenMin_ = min;
  spokenMax_ = max;
}

void AnalogMeter::SetFaceColor(TColor value) {
  if (Store(faceColor_, value)) PropertyChanged();
}

void AnalogMeter::SetBandColor(TColor value) {
  if (Store(bandColor_, value)) PropertyChanged();
}

void AnalogMeter::SetNeedleColor(TColor value) {
  if (Store(needleColor_, value)) PropertyChanged();
}

void AnalogMeter::SetValue(int value) {
  if (Store(value_, value)) PropertyChanged();
}

void AnalogMeter::SetMax(int value) {
  if (value > 1 && Store(max_, value)) PropertyChanged();
}

void AnalogMeter::SetMinorTicks(int value) {
  if (value >= 0 && value <= 10 && Store(minorTicks_, value)) PropertyChanged();
}

void AnalogMeter::SetScale(const QString& value) {
  if (value.size() > 2 && Store(scale_, value)) PropertyChanged();
}

void AnalogMeter::SetCaption(const QString& value) {
  if (Store(caption_, value)) PropertyChanged();
}

void AnalogMeter::Paint() {
  BeginPaint();
  QString s = scale_;
  const QString caption = caption_;

  // Composed off screen on a fresh surface (default pen, brush and font) and
  // copied in one step.
  QImage bitmap = surface_.isNull() ? QImage() : QImage(size(), QImage::Format_RGB32);
  Canvas c(&bitmap);
  c.SetPalette(canvas_.Palette());
  const int w = width();
  const int h = height();

  int n = int(s.count(QLatin1Char(';')));
  if (n == 0) n = 1;
  const MeterGeometry g = MeterGeometryFor(w, h);

  c.SetTextAlign(TA_CENTER);

  c.Pen.Color = faceColor_;
  c.Brush.Color = faceColor_;
  c.Rectangle(0, 0, w, g.faceHeight);

  c.TextOut(g.pivotX, g.faceHeight - 20, caption);

  c.Pen.Color = clBlack;
  for (int i = 0; i <= n; ++i) {
    double a = 90.0 * i / n + 45;
    QPoint p1 = g.PointAt(a, 0.86);
    QPoint p2 = g.PointAt(a, 1.0);
    c.MoveTo(p1.x(), p1.y());
    c.LineTo(p2.x(), p2.y());

    const QPoint at = g.PointAt(a, 1.1);
    QString label = s;
    const qsizetype sep = s.indexOf(QLatin1Char(';'));
    if (sep >= 0) {
      label = s.left(sep);
      s = s.mid(sep + 1);
    }
    c.TextOut(at.x(), at.y(), label);

    if (a < 135 && minorTicks_ > 0) {
      const double step = (90.0 / n) / (minorTicks_ + 1);
      for (int j = 0; j < minorTicks_; ++j) {
        a += step;
        p1 = g.PointAt(a, 0.92);
        p2 = g.PointAt(a, 0.86);
        c.MoveTo(p1.x(), p1.y());
        c.LineTo(p2.x(), p2.y());
      }
    }
  }

  c.Pen.Color = needleColor_;
  const QPoint tip = g.PointAt(NeedleAngle(value_, max_), 1.0);
  c.MoveTo(g.pivotX, g.pivotY);
  c.LineTo(tip.x(), tip.y());

  c.Brush.Color = bandColor_;
  c.Pen.Color = bandColor_;
  c.Rectangle(0, g.faceHeight, w, h);

  c.TextOut(g.pivotX, g.faceHeight + 20, QString::number(value_));

  surface_ = std::move(bitmap);
}

}  // namespace quarn
