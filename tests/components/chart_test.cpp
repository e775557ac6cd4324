#include "components/chart.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Records, at every OnPainted, the class state the paint left.
struct PaintLog {
  std::vector<AxisState> states;
  void Attach(ChartCore& chart) {
    chart.OnPainted = [this](ChartCore& sender) { states.push_back(sender.Axis()); };
  }
};

TEST(ChartSetters, ChangedWritePaintsOnceAndFiresOnPainted) {
  using Write = std::function<void(ChartCore&)>;
  const std::vector<std::pair<const char*, Write>> writes = {
      {"Color", [](ChartCore& c) { c.SetColor(clNavy); }},
      {"ColorGrid", [](ChartCore& c) { c.SetColorGrid(clSilver); }},
      {"ColorText", [](ChartCore& c) { c.SetColorText(clSilver); }},
      {"Sample", [](ChartCore& c) { c.SetSample(true); }},
      {"Xmin", [](ChartCore& c) { c.SetXmin(-5); }},
      {"Xmax", [](ChartCore& c) { c.SetXmax(5); }},
      {"Xdiv", [](ChartCore& c) { c.SetXdiv(2); }},
      {"Ymin", [](ChartCore& c) { c.SetYmin(-5); }},
      {"Ymax", [](ChartCore& c) { c.SetYmax(5); }},
      {"Ydiv", [](ChartCore& c) { c.SetYdiv(2); }},
  };
  for (const auto& [name, write] : writes) {
    TDiagram chart;
    PaintLog log;
    log.Attach(chart);
    write(chart);
    EXPECT_EQ(chart.PaintCount(), 1) << name;
    EXPECT_EQ(log.states.size(), 1u) << name;
    write(chart);
    EXPECT_EQ(chart.PaintCount(), 1) << name << " written again";
    EXPECT_EQ(log.states.size(), 1u) << name << " written again";
  }
}

TEST(ChartSetters, NanRangeWritesAreIgnored) {
  TDia3 chart;
  const double nan = std::nan("");
  chart.SetXmin(nan);
  chart.SetXmax(nan);
  chart.SetXdiv(nan);
  chart.SetYmin(nan);
  chart.SetYmax(nan);
  chart.SetYdiv(nan);
  EXPECT_EQ(chart.PaintCount(), 0);
  EXPECT_EQ(chart.Xmin(), 0);
  EXPECT_EQ(chart.Xmax(), 100);
  EXPECT_EQ(chart.Xdiv(), 0);
  EXPECT_EQ(chart.Ymin(), 0);
  EXPECT_EQ(chart.Ymax(), 100);
  EXPECT_EQ(chart.Ydiv(), 0);
}

TEST(ChartSetters, LineAndPointColoursAndCaptionsOnlyStore) {
  TDia3 chart;
  chart.SetColorLine(clWhite);
  chart.SetColorPoint(clYellow);
  chart.SetCaptionX(QStringLiteral("t in s"));
  chart.SetCaptionY(QStringLiteral("U in V"));
  EXPECT_EQ(chart.PaintCount(), 0);
  EXPECT_EQ(chart.ColorLine(), clWhite);
  EXPECT_EQ(chart.ColorPoint(), clYellow);
  EXPECT_EQ(chart.CaptionX(), QStringLiteral("t in s"));
}

TEST(ChartPaint, XmaxThenXminPaintsTwice) {
  TDiagram chart;
  chart.SetXmin(-5);
  chart.SetXmax(5);
  PaintLog log;
  log.Attach(chart);
  chart.SetXmax(10);
  chart.SetXmin(0);
  ASSERT_EQ(log.states.size(), 2u);
  EXPECT_EQ(log.states[0].AxisXmin, -5);
  EXPECT_EQ(log.states[0].AxisXmax, 10);
  EXPECT_EQ(log.states[0].AxisXstep, 1.5);
  EXPECT_EQ(log.states[1].AxisXmin, 0);
  EXPECT_EQ(log.states[1].AxisXmax, 10);
  EXPECT_EQ(log.states[1].AxisXstep, 1);
}

TEST(ChartPaint, FailingRangesKeepTheLastValidStateButTakeTheNewRectangle) {
  TDia3 chart;
  chart.SetYmin(-10);
  chart.SetYmax(10);
  chart.SetXmax(10);
  const AxisState before = TDia3::State();
  chart.resize(400, 300);
  chart.SetXmax(0);  // Xmin is 0 as well
  const AxisState& after = TDia3::State();
  EXPECT_EQ(after.PlotWidth, 400 - 70 - 30);
  EXPECT_EQ(after.PlotHeight, 300 - 30 - 50);
  EXPECT_EQ(after.AxisXmin, before.AxisXmin);
  EXPECT_EQ(after.AxisXmax, 10);
  EXPECT_EQ(after.AxisXstep, 1);
  EXPECT_EQ(after.AxisYmin, -10);
  EXPECT_EQ(after.AxisYstep, 2);
  chart.SetXmin(-1e300);
  chart.SetXmin(std::numeric_limits<double>::infinity());  // above Xmax: fails as well
  EXPECT_EQ(TDia3::State().AxisXmin, -1e300);
}

TEST(ChartPaint, StepsOfZeroOrLessAreATenthOfTheRange) {
  TDiagram chart;
  chart.SetYmin(-5);
  chart.SetYdiv(-3);
  EXPECT_EQ(TDiagram::State().AxisYstep, 10.5);
  EXPECT_EQ(chart.Ydiv(), -3);
  chart.SetYdiv(4);
  EXPECT_EQ(TDiagram::State().AxisYstep, 4);
}

TEST(ChartPaint, StateIsHeldOncePerClass) {
  TDia3 time;
  TDiagram xy;
  time.SetXmax(10);
  xy.SetXmin(-5);
  EXPECT_EQ(TDia3::State().AxisXmax, 10);
  EXPECT_EQ(TDia3::State().PlotLeft, 70);
  EXPECT_EQ(TDiagram::State().AxisXmin, -5);
  EXPECT_EQ(TDiagram::State().AxisXmax, 100);
  EXPECT_EQ(TDiagram::State().PlotLeft, 60);
  // A second instance of a class paints into the same set.
  TDia3 other;
  other.SetXmax(20);
  EXPECT_EQ(time.Axis().AxisXmax, 20);
  EXPECT_EQ(time.MapX(20), time.Axis().PlotLeft + time.Axis().PlotWidth);
}

TEST(ChartPaint, PaintWithoutASizeStillTakesItsStatePart) {
  TDiagram chart;
  chart.resize(0, 0);
  PaintLog log;
  log.Attach(chart);
  chart.SetXmin(-5);
  ASSERT_EQ(log.states.size(), 1u);
  EXPECT_EQ(TDiagram::State().PlotWidth, -90);
  EXPECT_EQ(TDiagram::State().PlotHeight, -80);
  EXPECT_EQ(TDiagram::State().AxisXmin, -5);
  chart.PlotLine(-5, 0, 100, 100);
  chart.PlotPoint(1e300, -1e300);
}

TEST(ChartPaint, GetCanvasPaintsAPendingPaintFirst) {
  TDiagram chart;
  chart.Invalidate();
  ASSERT_TRUE(chart.IsDirty());
  chart.GetCanvas();
  EXPECT_FALSE(chart.IsDirty());
  EXPECT_EQ(chart.PaintCount(), 1);
  chart.GetCanvas();
  EXPECT_EQ(chart.PaintCount(), 1);
}

TEST(ChartPaint, PaintLeavesThePenModeAlone) {
  TDiagram chart;
  chart.SetColor(clNavy);
  chart.GetCanvas().Pen.Mode = pmXor;
  chart.SetColorGrid(clSilver);
  EXPECT_EQ(chart.canvas().Pen.Mode, pmXor);
  EXPECT_EQ(chart.canvas().Brush.Color, clNavy);
  EXPECT_EQ(chart.canvas().Font.Color, clBlack);
}

}  // namespace
}  // namespace quarn
