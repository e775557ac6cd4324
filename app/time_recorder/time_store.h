#pragma once

#include <cstdint>

#include "device/sample.h"

namespace quarn {

// One sample of the time recorder: the six raw readings and the
// milliseconds since the run's first sample.
struct TimeSample {
  Sample values;
  std::uint32_t elapsedMs = 0;

  bool operator==(const TimeSample&) const = default;
};

inline constexpr int kTimeStoreRecords = 1500;

}  // namespace quarn
