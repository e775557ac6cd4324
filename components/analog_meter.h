#pragma once

#include <QPoint>
#include <QString>

#include "components/graphic_control.h"

namespace quarn {

// The meter's layout for a size.
struct MeterGeometry {
  // (width + height) / 2: every other length is a share of it.
  int baseLength = 0;
  // The face (scale, caption) above, the band with the number below.
  int faceHeight = 0;
  // The needle's pivot, below the face, inside the band.
  int pivotY = 0;
  int pivotX = 0;
  // Negative: the needle points up from the pivot.
  int needleLength = 0;
  // The point at an angle in degrees (45 left, 135 right) and k needle
  // lengths from the pivot.
  QPoint PointAt(double angle, double k) const;
};
MeterGeometry MeterGeometryFor(int width, int height);

// Needle angle in degrees, unclamped: 45 at 0, 135 at max.
double NeedleAngle(int value, int max);

// Analog needle meter: a 90-degree arc scale with labelled major ticks, minor
// ticks, a caption and a band with the value as a number.
class AnalogMeter : public GraphicControl {
  Q_OBJECT

 public:
  explicit AnalogMeter(QWidget* parent = nullptr);

  TColor FaceColor() const { return faceColor_; }
  void SetFaceColor(TColor value);
  TColor BandColor() const { return bandColor_; }
  void SetBandColor(TColor value);
  TColor NeedleColor() const { return needleColor_; }
  void SetNeedleColor(TColor value);
  int Value() const { return value_; }
  void SetValue(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  // Ticks between two labelled ones, 0..10.
  int MinorTicks() const { return minorTicks_; }
  void SetMinorTicks(int value);
  // The labels of the major ticks, left to right, separated by ";".
  QString Scale() const { return scale_; }
  void SetScale(const QString& value);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);

  // What a screen reader hears besides the name (the widget's accessible
  // name): the value in the owner's unit, its range and the text the owner
  // shows for it. A new text announces the value; the same text again stays
  // silent, so announcements never outpace what the owner shows.
  void SetSpokenValue(double value, const QString& text);
  void SetSpokenRange(double min, double max);
  double SpokenValue() const { return spokenValue_; }
  QString SpokenText() const { return spokenText_; }
  double SpokenMin() const { return spokenMin_; }
  double SpokenMax() const { return spokenMax_; }

  void Paint() override;

 signals:
  // With the screen reader's announcement of a new spoken text.
  void SpokenValueChanged(double value, const QString& text);

 private:
  TColor faceColor_ = clWindow;
  TColor bandColor_ = clInactiveCaption;
  TColor needleColor_ = clBlack;
  int value_ = 0;
  int max_ = 255;
  int minorTicks_ = 1;
  QString scale_ = QStringLiteral("0;1;2;3;4;5");
  QString caption_ = QStringLiteral("Volt");
  double spokenValue_ = 0;
  QString spokenText_;
  double spokenMin_ = 0;
  double spokenMax_ = 0;
};

}  // namespace quarn
