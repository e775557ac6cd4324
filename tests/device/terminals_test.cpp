#include "device/terminals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace quarn {
namespace {

TEST(TerminalsTest, TableNumbersNamesAndMirroredRanges) {
  for (std::size_t i = 0; i < kTerminals.size(); ++i) {
    const Terminal& t = kTerminals[i];
    const int k = static_cast<int>(i) + 1;
    EXPECT_EQ(t.readingIndex, k);
    EXPECT_EQ(t.number, k + 1);
    EXPECT_EQ(std::string(t.longName), "Klemme " + std::to_string(k + 1));
    EXPECT_EQ(std::string(t.shortName), "K" + std::to_string(k + 1));
    EXPECT_EQ(std::string(t.xyName), "KL" + std::to_string(k + 1));
    EXPECT_EQ(TerminalByNumber(k + 1), &t);
    const Terminal& mirror = kTerminals[kTerminals.size() - 1 - i];
    EXPECT_EQ(t.conversion, mirror.conversion);
    EXPECT_EQ(t.rangeMin, mirror.rangeMin);
    EXPECT_EQ(t.rangeMax, mirror.rangeMax);
    EXPECT_STREQ(t.meterScale, mirror.meterScale);
    EXPECT_EQ(t.colour, mirror.colour);
  }
  EXPECT_EQ(TerminalByNumber(1), nullptr);
  EXPECT_EQ(TerminalByNumber(8), nullptr);

  const Terminal* t2 = TerminalByNumber(2);
  EXPECT_EQ(t2->conversion, Conversion::Bipolar5V);
  EXPECT_EQ(t2->rangeMin, -5.0);
  EXPECT_STREQ(t2->meterScale, "-5;-4;-3;-2;-1;0;1;2;3;4;5");
  EXPECT_EQ(t2->colour, 0xFFFF00u);
  const Terminal* t3 = TerminalByNumber(3);
  EXPECT_EQ(t3->conversion, Conversion::Unipolar10V);
  EXPECT_EQ(t3->rangeMin, 0.0);
  EXPECT_STREQ(t3->meterScale, "0;1;2;3;4;5;6;7;8;9;10");
  EXPECT_EQ(t3->colour, 0x00FFFFu);
  const Terminal* t4 = TerminalByNumber(4);
  EXPECT_EQ(t4->conversion, Conversion::Bipolar10V);
  EXPECT_EQ(t4->rangeMax, 10.0);
  EXPECT_STREQ(t4->meterScale, "-10;-8;-6;-4;-2;0;2;4;6;8;10");
  EXPECT_EQ(t4->colour, 0xFFFFFFu);
}

TEST(RawToVoltsTest, WorkedValues) {
  const struct {
    int terminal;
    double raw;
    double volts;
  } cases[] = {
      {2, 0, -5.0097847358121331},
      {2, 512, 0.0},
      {2, 1023, 5.0},
      {7, 1023, 5.0},
      {3, 0, 0.0},
      {3, 512, 5.004887585532747},
      {3, 1023, 10.0},
      {6, 1023, 10.0},
      {5, 0, -10.019569471624266},
      {5, 512, 0.0},
      {4, 1023, 10.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(RawToVolts(c.terminal, c.raw), c.volts) << c.terminal << " " << c.raw;
  }
  // Full scale must come out exact, not merely close.
  EXPECT_EQ(RawToVolts(2, 1023), 5.0);
  EXPECT_EQ(RawToVolts(3, 1023), 10.0);
  EXPECT_EQ(RawToVolts(4, 1023), 10.0);
}

TEST(RawToVoltsTest, DivisionComesBeforeTheMultiplication) {
  // Multiplying first, or by a premade factor, moves each of these by one
  // unit in the last place.
  const struct {
    int terminal;
    double raw;
    double volts;
  } cases[] = {
      {2, 2, -4.990215264187866},   {7, 9, -4.921722113502936}, {3, 11, 0.10752688172043012},
      {6, 21, 0.20527859237536655}, {4, 9, -9.843444227005872}, {5, 21, -9.608610567514678},
  };
  for (const auto& c : cases) EXPECT_EQ(RawToVolts(c.terminal, c.raw), c.volts) << c.terminal;
}

TEST(RawToVoltsTest, OtherTerminalsGiveZeroAndNegativeRawGivesMinus1000) {
  for (int terminal : {-1, 0, 1, 8, 100}) {
    for (double raw : {0.0, 512.0, 1023.0, 5000.0}) EXPECT_EQ(RawToVolts(terminal, raw), 0.0);
  }
  for (int terminal : {1, 2, 3, 4, 5, 6, 7, 8}) {
    EXPECT_EQ(RawToVolts(terminal, -1), -1000.0);
    EXPECT_EQ(RawToVolts(terminal, -0.5), -1000.0);
  }
}

TEST(RawToVoltsTest, TwoDecimalsNeverSitOnAHalfHundredth) {
  // Text with two decimals must not depend on the precision of the arithmetic.
  for (int terminal : {2, 3, 4}) {
    for (int raw = 0; raw <= 1023; ++raw) {
      const double hundredths = RawToVolts(terminal, raw) * 100.0;
      const double fraction = std::abs(hundredths - std::trunc(hundredths));
      EXPECT_GT(std::abs(fraction - 0.5), 1e-6) << terminal << " " << raw;
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", RawToVolts(terminal, raw));
      char wide[32];
      std::snprintf(wide, sizeof wide, "%.2Lf",
                    static_cast<long double>(raw - (terminal == 3 ? 0 : 512)) /
                        (terminal == 3 ? 1023.0L : 511.0L) * (terminal == 2 ? 5.0L : 10.0L));
      EXPECT_STREQ(text, wide) << terminal << " " << raw;
    }
  }
}

}  // namespace
}  // namespace quarn
