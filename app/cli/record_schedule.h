#pragma once

#include <cstdint>
#include <optional>

namespace quarn {

// The recorder's timetable: sample k is due at start + k x interval. A
// reading that runs past the next due time gives up the slots it overran;
// samples never bunch up to catch up.

// The slot of the sample after the one in `slot`, when that one's work ended
// elapsedMs after the start: the next slot, or the first one not yet passed.
std::uint64_t NextSlot(std::uint64_t slot, std::uint64_t elapsedMs, std::uint32_t intervalMs);

// Whether the sample in `slot` is due before the end of a run of durationMs
// (nullopt: a run without end).
bool SlotInRun(std::uint64_t slot, std::uint32_t intervalMs,
               std::optional<std::uint64_t> durationMs);

// Milliseconds since a start on the 32-bit millisecond clock, counted in 64
// bits so that a run may outlast the clock's wrap after 49.7 days; it must be
// read at least once per wrap.
class ElapsedMs {
 public:
  explicit ElapsedMs(std::uint32_t start) : last_(start) {}
  std::uint64_t Update(std::uint32_t now) {
    elapsed_ += static_cast<std::uint32_t>(now - last_);
    last_ = now;
    return elapsed_;
  }

 private:
  std::uint32_t last_;
  std::uint64_t elapsed_ = 0;
};

}  // namespace quarn
