#include "app/time_recorder/duration_table.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "app/time_recorder/time_store.h"

namespace quarn {
namespace {

TEST(DurationTable, EveryRowDividesExactlyAndFitsTheStore) {
  for (const DurationRow& row : DurationTable) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.durationMs % 1000, 0);
    ASSERT_GT(row.points, 0);
    EXPECT_EQ(row.durationMs % row.points, 0);
    EXPECT_LE(row.points, kTimeStoreRecords);
    EXPECT_GE(TickIntervalMs(row), 20);
  }
}

// Single-digit numbers carry two leading spaces so the list lines up.
TEST(DurationTable, ItemTextsAlignTheirNumbers) {
  const char* const unit[] = {"Sekunde", "Sekunden", "Minuten", "Stunden"};
  for (const DurationRow& row : DurationTable) {
    const std::string text = row.text;
    const int number = std::stoi(text);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.rfind("  ", 0) == 0, number < 10);
    const std::string tail = text.substr(text.find(' ', 2) + 1);
    EXPECT_NE(std::find(std::begin(unit), std::end(unit), tail), std::end(unit));
    const int perUnit = tail.starts_with("Sek") ? 1000 : tail == "Minuten" ? 60000 : 3600000;
    EXPECT_EQ(row.durationMs, number * perUnit);
  }
  EXPECT_STREQ(DurationTable[0].text, "  1 Sekunde");
  EXPECT_STREQ(DurationTable[3].text, "10 Sekunden");
}

TEST(DurationTable, DerivedColumns) {
  const struct {
    int row, intervalMs, axisEndS, points, gridStepS;
  } cases[] = {{0, 20, 1, 50, 0},          {3, 20, 10, 500, 0},        {5, 30, 30, 1000, 2},
               {10, 600, 600, 1000, 50},   {11, 800, 1200, 1500, 100}, {14, 2400, 3600, 1500, 600},
               {22, 57600, 86400, 1500, 0}};
  for (const auto& c : cases) {
    const DurationRow& row = DurationTable[c.row];
    EXPECT_EQ(TickIntervalMs(row), c.intervalMs) << c.row;
    EXPECT_EQ(TimeAxisEndS(row), c.axisEndS) << c.row;
    EXPECT_EQ(row.points, c.points) << c.row;
    EXPECT_EQ(row.gridStepS, c.gridStepS) << c.row;
  }
}

}  // namespace
}  // namespace quarn
