#pragma once

#include <QPoint>
#include <QString>

#include "components/graphic_control.h"

namespace quarn {

// The meter's layout for a size: R, face height F, pivot (CX, CY) and the
// signed needle length L; P is the point at an angle in degrees and a radius
// factor.
struct AnalGeometry {
  int R = 0;
  int F = 0;
  int CY = 0;
  int CX = 0;
  int L = 0;
  QPoint P(double angle, double k) const;
};
AnalGeometry AnalGeometryFor(int width, int height);

// Needle angle in degrees, unclamped: 45 at 0, 135 at max.
double NeedleAngle(int value, int max);

// Analog needle meter: a 90-degree arc scale with labelled major ticks, minor
// ticks, a caption and a band with the value as a number.
class TAnal : public GraphicControl {
  Q_OBJECT

 public:
  explicit TAnal(QWidget* parent = nullptr);

  TColor BKColor() const { return FBKColor; }
  void SetBKColor(TColor value);
  TColor BBColor() const { return FBBColor; }
  void SetBBColor(TColor value);
  TColor NeedleColor() const { return FNeedleColor; }
  void SetNeedleColor(TColor value);
  int Value() const { return FValue; }
  void SetValue(int value);
  int Max() const { return FMax; }
  void SetMax(int value);
  int Minor() const { return FMinor; }
  void SetMinor(int value);
  QString Scale() const { return FScale; }
  void SetScale(const QString& value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);

  void Paint() override;

 private:
  TColor FBKColor = clWindow;
  TColor FBBColor = clInactiveCaption;
  TColor FNeedleColor = clBlack;
  int FValue = 0;
  int FMax = 255;
  int FMinor = 1;
  QString FScale = QStringLiteral("0;1;2;3;4;5");
  QString FCaption = QStringLiteral("Volt");
};

}  // namespace quarn
