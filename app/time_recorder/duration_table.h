#pragma once

#include <array>
#include <cstdint>

namespace quarn {

// One choice of the time recorder's duration box.
struct DurationRow {
  const char* text;         // item text, e.g. "10 Sekunden"
  std::int32_t durationMs;  // run duration
  std::int32_t points;      // samples at most
  std::int32_t gridStepS;   // time axis grid step; 0 leaves it to the chart
};

extern const std::array<DurationRow, 23> DurationTable;

// Tick interval of a row: duration / points.
std::int32_t TickIntervalMs(const DurationRow& row);
// End of the time axis of a row in whole seconds.
std::int32_t TimeAxisEndS(const DurationRow& row);

}  // namespace quarn
