#include "chart.h"

// STUB: to be implemented.
namespace quarn {
int MapX(const AxisState&, double) { return 0; }
int MapY(const AxisState&, double) { return 0; }
double Log10(double) { return 0; }
ChartCore::ChartCore(QWidget* parent, AxisState& s, int marginLeft)
    : GraphicControl(parent), axis_(s), FMarginLeft(marginLeft) { resize(300, 200); }
void ChartCore::SetColor(TColor v) { FColor = v; }
void ChartCore::SetColorGrid(TColor v) { FColorGrid = v; }
void ChartCore::SetColorText(TColor v) { FColorText = v; }
void ChartCore::SetColorPoint(TColor v) { FColorPoint = v; }
void ChartCore::SetColorLine(TColor v) { FColorLine = v; }
void ChartCore::SetSample(bool v) { FSample = v; }
void ChartCore::SetXmin(double v) { FXmin = v; }
void ChartCore::SetXmax(double v) { FXmax = v; }
void ChartCore::SetXdiv(double v) { FXdiv = v; }
void ChartCore::SetYmin(double v) { FYmin = v; }
void ChartCore::SetYmax(double v) { FYmax = v; }
void ChartCore::SetYdiv(double v) { FYdiv = v; }
void ChartCore::Paint() { BeginPaint(); if (OnPainted) OnPainted(*this); update(); }
void ChartCore::PlotLine(double, double, double, double) {}
void ChartCore::PlotPoint(double, double) {}
void ChartCore::DrawMarker(int, int) {}
void ChartCore::DrawSegment(int, int, int, int) {}
void ChartCore::TextOutVertical(int, int, const QString&) {}
void ChartCore::DrawAxes(double, double, double, double, double, double) {}
void ChartCore::DrawLinearXAxis() {}
void ChartCore::DrawLinearYAxis() {}
TDia3::TDia3(QWidget* parent) : ChartCore(parent, State(), 70) {}
AxisState& TDia3::State() { static AxisState s; return s; }
void TDia3::DrawLinearYAxis() {}
TDiagram::TDiagram(QWidget* parent) : ChartCore(parent, State(), 60) {}
AxisState& TDiagram::State() { static AxisState s; return s; }
Canvas& TDiagram::GetCanvas() { FlushPaint(); return canvas(); }
}  // namespace quarn
