#pragma once

#include <cstdint>

namespace quarn {

// The millisecond clock behind every wait and stopwatch: unsigned 32 bits,
// wrapping at 2^32, replaceable so that tests can drive time and its wrap.
class MsClock {
 public:
  virtual ~MsClock() = default;
  virtual std::uint32_t Now() = 0;
};

// Milliseconds of std::chrono::steady_clock, truncated to 32 bits.
class SteadyMsClock final : public MsClock {
 public:
  std::uint32_t Now() override;
};

// A clock that tests set by hand. Every reading advances it by `step`
// milliseconds afterwards, so busy-waits finish without real time passing.
class FakeClock final : public MsClock {
 public:
  explicit FakeClock(std::uint32_t start = 0, std::uint32_t step = 0) : now_(start), step_(step) {}
  std::uint32_t Now() override {
    const std::uint32_t t = now_;
    now_ += step_;
    ++reads_;
    return t;
  }
  void Set(std::uint32_t ms) { now_ = ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }
  void SetStep(std::uint32_t step) { step_ = step; }
  std::uint32_t Peek() const { return now_; }
  std::uint64_t Reads() const { return reads_; }

 private:
  std::uint32_t now_;
  std::uint32_t step_;
  std::uint64_t reads_ = 0;
};

// The clock in use; nullptr restores the steady clock. Not owned.
void SetClock(MsClock* clock);
MsClock& CurrentClock();

// One reading of the clock in use (the program's timeGetTime).
std::uint32_t TimeGetTime();

}  // namespace quarn
