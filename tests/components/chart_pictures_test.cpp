// Both charts as the pages set them up, with a drawn curve, against
// reference pictures checked in under tests/reference.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "components/chart.h"
#include "tests/support/image_compare.h"

namespace quarn {
namespace {

// Whether the chart's pixel has the colour.
bool PixelIs(ChartCore& chart, int x, int y, TColor color) {
  return (chart.Surface().pixel(x, y) & 0xFFFFFF) == (chart.canvas().Resolve(color) & 0xFFFFFF);
}

TEST(ChartPictures, TimeChartWithThreeCurves) {
  TimeChart chart;
  chart.resize(619, 392);
  chart.SetCaptionX(QStringLiteral("t in s"));
  chart.SetCaptionY(QStringLiteral("U in V"));
  chart.SetLineColor(clWhite);
  chart.SetBackgroundColor(clNavy);
  chart.SetTextColor(clSilver);
  chart.SetXmax(10);
  chart.SetYmin(-10);
  chart.SetYmax(10);
  chart.OnPainted = [](ChartCore& c) {
    const TColor colours[] = {clAqua, clYellow, clWhite};
    for (int curve = 0; curve < 3; ++curve) {
      c.SetLineColor(colours[curve]);
      auto value = [curve](double t) { return (7 - 2 * curve) * std::sin(t * (curve + 1) * 0.6); };
      for (int k = 1; k <= 200; ++k) {
        const double t0 = (k - 1) * 0.05, t1 = k * 0.05;
        c.PlotLine(t0, value(t0), t1, value(t1));
      }
    }
  };
  chart.Paint();
  EXPECT_TRUE(test::MatchesReference(chart.Surface(), QStringLiteral("chart_time_curves")));
  // The white curve starts at (0, 0) and leaves its first pixel set.
  EXPECT_TRUE(PixelIs(chart, chart.MapX(0), chart.MapY(0), clWhite));
}

TEST(ChartPictures, XyChartWithTraceAndCursor) {
  XyChart chart;
  chart.resize(619, 392);
  chart.SetCaptionX(QStringLiteral("KL2 in V"));
  chart.SetCaptionY(QStringLiteral("KL7 in V"));
  chart.SetMarkerColor(0x80FFFF);
  chart.SetBackgroundColor(clNavy);
  chart.SetTextColor(clSilver);
  chart.SetXmin(-5);
  chart.SetXmax(5);
  chart.SetYmin(-5);
  chart.SetYmax(5);
  chart.OnPainted = [](ChartCore& c) {
    constexpr double pi = std::numbers::pi;
    for (int k = 1; k <= 360; ++k) {
      const double a0 = (k - 1) * pi / 180, a1 = k * pi / 180;
      c.PlotLine(4 * std::cos(a0), 4 * std::sin(2 * a0), 4 * std::cos(a1), 4 * std::sin(2 * a1));
    }
  };
  chart.Paint();
  Canvas& canvas = chart.GetCanvas();
  canvas.Pen.Mode = pmXor;
  chart.PlotPoint(2.5, -1.5);
  canvas.Pen.Mode = pmCopy;
  EXPECT_TRUE(test::MatchesReference(chart.Surface(), QStringLiteral("chart_xy_trace")));
  EXPECT_TRUE(PixelIs(chart, chart.MapX(4), chart.MapY(0), clGreen));
  // The cursor's top corner: pale yellow XOR navy.
  EXPECT_TRUE(PixelIs(chart, chart.MapX(2.5), chart.MapY(-1.5) - 4, 0x80FFFF ^ clNavy));
}

}  // namespace
}  // namespace quarn
