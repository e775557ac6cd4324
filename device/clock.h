#pragma once

#include <cstdint>

namespace quarn {

// The clock behind every wait, stopwatch and time stamp: microseconds in 64
// bits (they do not wrap in practice), replaceable so that tests can drive
// time, and with it the millisecond clock's wrap, without real time passing.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t NowUs() = 0;
  // Returns after at least us microseconds and leaves the processor to
  // others meanwhile; a test's clock moves on by us instead.
  virtual void SleepUs(std::uint64_t us) = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_for.
class SteadyClock final : public Clock {
 public:
  std::uint64_t NowUs() override;
  void SleepUs(std::uint64_t us) override;
};

// The clock in use; nullptr restores the steady clock. Not owned.
void SetClock(Clock* clock);
Clock& CurrentClock();

// The program's timeGetTime: the clock in use in milliseconds, unsigned 32
// bits, wrapping at 2^32.
std::uint32_t TimeGetTime();
std::uint64_t TimeGetTimeUs();

// Minimum waits: they sleep until the clock has moved on by at least the
// given time (the millisecond one by TimeGetTime). 0 returns at once.
void DelayMs(std::uint32_t ms);
void DelayUs(std::uint32_t us);

// Installs a clock for a scope and puts back the one before on leaving.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) : previous_(&CurrentClock()) { SetClock(clock); }
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace quarn
