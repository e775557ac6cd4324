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

// The system's millisecond clock: timeGetTime on Windows, elsewhere
// std::chrono::steady_clock truncated to 32 bits.
class SteadyMsClock final : public MsClock {
 public:
  std::uint32_t Now() override;
};

// The clock in use; nullptr restores the steady clock. Not owned.
void SetClock(MsClock* clock);
MsClock& CurrentClock();

// One reading of the clock in use (the program's timeGetTime).
std::uint32_t TimeGetTime();

// Installs a clock for a scope and puts back the one before on leaving.
class ScopedClock {
 public:
  explicit ScopedClock(MsClock* clock) : previous_(&CurrentClock()) { SetClock(clock); }
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  MsClock* previous_;
};

// The microsecond clock behind the short settle waits: 64 bits (it does not
// wrap in practice), replaceable like the millisecond clock.
class UsClock {
 public:
  virtual ~UsClock() = default;
  virtual std::uint64_t NowUs() = 0;
};

// Microseconds of std::chrono::steady_clock.
class SteadyUsClock final : public UsClock {
 public:
  std::uint64_t NowUs() override;
};

// The microsecond clock in use; nullptr restores the steady clock. Not owned.
void SetUsClock(UsClock* clock);
UsClock& CurrentUsClock();
std::uint64_t TimeGetTimeUs();

class ScopedUsClock {
 public:
  explicit ScopedUsClock(UsClock* clock) : previous_(&CurrentUsClock()) { SetUsClock(clock); }
  ~ScopedUsClock() { SetUsClock(previous_); }
  ScopedUsClock(const ScopedUsClock&) = delete;
  ScopedUsClock& operator=(const ScopedUsClock&) = delete;

 private:
  UsClock* previous_;
};

}  // namespace quarn
