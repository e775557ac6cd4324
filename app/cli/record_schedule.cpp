#include "app/cli/record_schedule.h"

#include <algorithm>

namespace quarn {

std::uint64_t NextSlot(std::uint64_t slot, std::uint64_t elapsedMs, std::uint32_t intervalMs) {
  const std::uint64_t interval = std::max<std::uint32_t>(intervalMs, 1);
  // A slot whose due time is now or later; the millisecond clock counts a
  // reading that ends within the due millisecond as on time.
  const std::uint64_t firstNotPassed = elapsedMs / interval + (elapsedMs % interval != 0 ? 1 : 0);
  return std::max(slot + 1, firstNotPassed);
}

bool SlotInRun(std::uint64_t slot, std::uint32_t intervalMs,
               std::optional<std::uint64_t> durationMs) {
  if (!durationMs) return true;
  // slot x interval < duration, without overflowing the product.
  const std::uint64_t interval = std::max<std::uint32_t>(intervalMs, 1);
  return slot < *durationMs / interval + (*durationMs % interval != 0 ? 1 : 0);
}

}  // namespace quarn
