#pragma once

#include <array>
#include <cstdint>

namespace quarn {

// One point of the XY recorder, indexed by terminal number; only [2..7] used.
using XyRecord = std::array<std::int32_t, 9>;
inline constexpr int kXyStoreRecords = 16384;
// Recording stops once the point with index kXyCapacity - 1 has been stored.
inline constexpr int kXyCapacity = 8191;
inline constexpr int kXyGaugeMax = 8192;

static_assert(sizeof(XyRecord) * kXyStoreRecords == 0x90000);

}  // namespace quarn
