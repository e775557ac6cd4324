#pragma once

#include <functional>

#include <QString>

#include "components/graphic_control.h"

namespace quarn {

// Ranges, steps and plot rectangle, held once per chart class: every paint of
// any instance of the class rewrites it, and the mapping reads it.
struct AxisState {
  int PlotLeft = 0;
  int PlotTop = 0;
  int PlotWidth = 0;
  int PlotHeight = 0;
  double AxisXmin = 0;
  double AxisXmax = 0;
  double AxisYmin = 0;
  double AxisYmax = 0;
  double AxisXstep = 0;
  double AxisYstep = 0;
};

// Data X/Y to pixel column/row through a class's axis state. Defined for every
// input (zero ranges, NaN, far outside): the result saturates to 32 bits.
int MapX(const AxisState& state, double x);
int MapY(const AxisState& state, double y);

// The core shared by TDia3 and TDiagram: background, plot rectangle, axes,
// sample, then OnPainted, in which the owner redraws its data.
class ChartCore : public GraphicControl {
  Q_OBJECT

 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TColor ColorGrid() const { return FColorGrid; }
  void SetColorGrid(TColor value);
  TColor ColorText() const { return FColorText; }
  void SetColorText(TColor value);
  TColor ColorPoint() const { return FColorPoint; }
  void SetColorPoint(TColor value);
  TColor ColorLine() const { return FColorLine; }
  void SetColorLine(TColor value);
  bool Sample() const { return FSample; }
  void SetSample(bool value);
  QString CaptionX() const { return FCaptionX; }
  void SetCaptionX(const QString& value) { FCaptionX = value; }
  QString CaptionY() const { return FCaptionY; }
  void SetCaptionY(const QString& value) { FCaptionY = value; }
  double Xmin() const { return FXmin; }
  void SetXmin(double value);
  double Xmax() const { return FXmax; }
  void SetXmax(double value);
  double Xdiv() const { return FXdiv; }
  void SetXdiv(double value);
  double Ymin() const { return FYmin; }
  void SetYmin(double value);
  double Ymax() const { return FYmax; }
  void SetYmax(double value);
  double Ydiv() const { return FYdiv; }
  void SetYdiv(double value);

  // Fired at the end of every paint, with the chart as sender.
  std::function<void(ChartCore& sender)> OnPainted;

  void Paint() override;
  void PlotLine(double x1, double y1, double x2, double y2);
  void PlotPoint(double x, double y);
  void DrawMarker(int x, int y);
  void DrawSegment(int x1, int y1, int x2, int y2);
  void TextOutVertical(int x, int y, const QString& text);
  void DrawAxes(double xmin, double xmax, double xdiv, double ymin, double ymax, double ydiv);

  // Mapping through this class's shared axis state.
  int MapX(double x) const { return quarn::MapX(axis_, x); }
  int MapY(double y) const { return quarn::MapY(axis_, y); }
  const AxisState& Axis() const { return axis_; }

 protected:
  ChartCore(QWidget* parent, AxisState& classState, int marginLeft);
  virtual void DrawLinearXAxis();
  virtual void DrawLinearYAxis();
  // The Y axis; rangeColumns adds the time chart's two further label columns
  // and its two-pixel zero line.
  void DrawYAxis(bool rangeColumns);

  AxisState& axis_;

 private:
  template <typename T>
  void Store(T& field, T value);
  // NaN compares unordered and counts as the value already held.
  void StoreRange(double& field, double value);
  void Drawn();

  bool painting_ = false;
  TColor FColor = clWindow;
  TColor FColorText = clBlack;
  TColor FColorLine = clGreen;
  TColor FColorGrid = clGray;
  TColor FColorPoint = clMaroon;
  bool FSample = false;
  int FMarginLeft = 0;
  int FMarginRight = 30;
  int FMarginTop = 30;
  int FMarginBottom = 50;
  int FMarkerSize = 4;
  QString FCaptionX = QStringLiteral("X-Achse");
  QString FCaptionY = QStringLiteral("Y-Achse");
  double FXmin = 0;
  double FXmax = 100;
  double FXdiv = 0;
  double FYmin = 0;
  double FYmax = 100;
  double FYdiv = 0;
};

// The time chart: left margin 70, three Y label columns and a two-pixel zero
// line.
class TDia3 : public ChartCore {
  Q_OBJECT

 public:
  explicit TDia3(QWidget* parent = nullptr);
  static AxisState& State();

 protected:
  void DrawLinearYAxis() override;
};

// The XY chart: left margin 60, one Y label column, and its canvas handed out.
class TDiagram : public ChartCore {
  Q_OBJECT

 public:
  explicit TDiagram(QWidget* parent = nullptr);
  static AxisState& State();
  // Paints first if a paint is pending, so the owner never draws into a
  // picture that a pending paint would wipe.
  Canvas& GetCanvas();
};

}  // namespace quarn
