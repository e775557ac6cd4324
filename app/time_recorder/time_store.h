#pragma once

#include <array>
#include <cstdint>

namespace quarn {

// One sample of the time recorder: [1..6] raw readings of terminals 2..7,
// [7] milliseconds since the run's first sample (unsigned), [0] unused.
using TimeSample = std::array<std::int32_t, 8>;
inline constexpr int kTimeStoreRecords = 1500;

static_assert(sizeof(TimeSample) * kTimeStoreRecords == 48000);

}  // namespace quarn
