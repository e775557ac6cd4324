#include "device/clock.h"

#include <chrono>
#include <thread>

namespace quarn {

namespace {
SteadyClock g_steady;
Clock* g_clock = &g_steady;
}  // namespace

std::uint64_t SteadyClock::NowUs() {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint64_t>(us.count());
}

void SteadyClock::SleepUs(std::uint64_t us) {
  std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void SetClock(Clock* clock) {
  g_clock = clock ? clock : &g_steady;
}
Clock& CurrentClock() {
  return *g_clock;
}

std::uint32_t TimeGetTime() {
  return static_cast<std::uint32_t>(g_clock->NowUs() / 1000);
}
std::uint64_t TimeGetTimeUs() {
  return g_clock->NowUs();
}

void DelayMs(std::uint32_t ms) {
  if (ms == 0) return;
  const std::uint32_t start = TimeGetTime();
  for (;;) {
    const auto elapsed = static_cast<std::uint32_t>(TimeGetTime() - start);
    if (elapsed >= ms) return;
    g_clock->SleepUs(std::uint64_t{ms - elapsed} * 1000);
  }
}

void DelayUs(std::uint32_t us) {
  if (us == 0) return;
  const std::uint64_t start = TimeGetTimeUs();
  for (;;) {
    const std::uint64_t elapsed = TimeGetTimeUs() - start;
    if (elapsed >= us) return;
    g_clock->SleepUs(us - elapsed);
  }
}

}  // namespace quarn
