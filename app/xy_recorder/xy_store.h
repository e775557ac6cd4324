#pragma once

#include "device/sample.h"

namespace quarn {

// The XY recorder keeps a Sample per point, of which only the slots of the
// two terminals selected when it was recorded are written; the others keep
// zero or an earlier recording's readings, and a channel change shows them.
inline constexpr int kXyStoreRecords = 16384;
// Recording stops once the point with index kXyCapacity - 1 has been stored.
inline constexpr int kXyCapacity = 8191;
inline constexpr int kXyGaugeMax = 8192;

}  // namespace quarn
