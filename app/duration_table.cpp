#include "duration_table.h"

// STUB: to be implemented.
namespace quarn {
const std::array<DurationRow, 23> DurationTable{};
std::int32_t TickIntervalMs(const DurationRow& row) { return row.points ? row.durationMs / row.points : 0; }
std::int32_t TimeAxisEndS(const DurationRow& row) { return row.durationMs / 1000; }
}  // namespace quarn
