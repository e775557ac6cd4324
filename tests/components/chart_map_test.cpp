#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "components/chart.h"

namespace quarn {
namespace {

// A TimeChart of 619 x 392 with X 0..10 and Y -10..10.
AxisState TimeChartState() {
  AxisState s;
  s.PlotLeft = 70;
  s.PlotTop = 30;
  s.PlotWidth = 519;
  s.PlotHeight = 312;
  s.AxisXmin = 0;
  s.AxisXmax = 10;
  s.AxisYmin = -10;
  s.AxisYmax = 10;
  return s;
}

TEST(MapXY, WorkedExample) {
  const AxisState s = TimeChartState();
  EXPECT_EQ(MapX(s, 5), 330);
  EXPECT_EQ(MapX(s, 2.5), 200);
  EXPECT_EQ(MapX(s, 0), 70);
  EXPECT_EQ(MapX(s, 10), 589);
  EXPECT_EQ(MapY(s, 0), 186);
  EXPECT_EQ(MapY(s, 10), 30);
  EXPECT_EQ(MapY(s, -10), 342);
  EXPECT_EQ(MapY(s, -5), 264);
}

TEST(MapXY, HalvesRoundToEven) {
  AxisState s = TimeChartState();
  EXPECT_EQ(MapX(s, 5), 70 + 260);   // 259.5
  EXPECT_EQ(MapX(s, -5), 70 - 260);  // -259.5
  s.PlotWidth = 517;
  EXPECT_EQ(MapX(s, 5), 70 + 258);   // 258.5
  EXPECT_EQ(MapX(s, -5), 70 - 258);  // -258.5
  s.PlotHeight = 311;
  EXPECT_EQ(MapY(s, 0), 30 + 311 - 156);  // 155.5
  s.PlotHeight = 313;
  EXPECT_EQ(MapY(s, 0), 30 + 313 - 156);  // 156.5
}

TEST(MapXY, NegativePlotSizeRunsTheOtherWay) {
  AxisState s = TimeChartState();
  s.PlotWidth = -40;
  s.PlotHeight = -20;
  EXPECT_EQ(MapX(s, 10), 30);
  EXPECT_EQ(MapY(s, 10), 30);
  EXPECT_EQ(MapY(s, -10), 10);
}

TEST(MapXY, NeverFailsAndSaturates) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  AxisState s = TimeChartState();
  EXPECT_EQ(MapX(s, 1e300), INT_MAX);
  EXPECT_EQ(MapX(s, -1e300), INT_MIN);
  EXPECT_EQ(MapX(s, inf), INT_MAX);
  EXPECT_EQ(MapY(s, inf), INT_MIN);
  EXPECT_EQ(MapY(s, -inf), INT_MAX);
  EXPECT_EQ(MapX(s, nan), s.PlotLeft);
  EXPECT_EQ(MapY(s, nan), s.PlotTop + s.PlotHeight);
  EXPECT_EQ(MapX(s, 10.0 * 3e9 / 519), INT_MAX);
  EXPECT_EQ(MapX(s, 10.0 * 1e9 / 519), 70 + 1000000000);

  // Before any valid paint the ranges are zero.
  const AxisState zero;
  EXPECT_EQ(MapX(zero, 5), 0);
  EXPECT_EQ(MapY(zero, -5), 0);
  s.AxisXmax = s.AxisXmin;
  EXPECT_EQ(MapX(s, 0), 70);
  EXPECT_EQ(MapX(s, 1), INT_MAX);
  EXPECT_EQ(MapX(s, -1), INT_MIN);
  s.PlotWidth = 0;
  EXPECT_EQ(MapX(s, 1), 70);
}

}  // namespace
}  // namespace quarn
