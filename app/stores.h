#pragma once

#include <array>
#include <cstdint>

namespace quarn {

// One sample of the time recorder: [1..6] raw readings of terminals 2..7,
// [7] milliseconds since the run's first sample (unsigned), [0] unused.
using TimeRecord = std::array<std::int32_t, 8>;
inline constexpr int kTimeStoreRecords = 1500;

// One point of the XY recorder, indexed by terminal number; only [2..7] used.
using XyRecord = std::array<std::int32_t, 9>;
inline constexpr int kXyStoreRecords = 16384;
// Recording stops once the point with index kXyCapacity - 1 has been stored.
inline constexpr int kXyCapacity = 8191;
inline constexpr int kXyGaugeMax = 8192;

static_assert(sizeof(TimeRecord) * kTimeStoreRecords == 48000);
static_assert(sizeof(XyRecord) * kXyStoreRecords == 0x90000);

}  // namespace quarn
