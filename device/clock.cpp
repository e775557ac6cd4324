#include "device/clock.h"

#include <chrono>

#ifdef _WIN32
#include <windows.h>
// <windows.h> first: the multimedia header builds on its types.
#include <mmsystem.h>
#endif

namespace quarn {

namespace {
SteadyMsClock g_steady;
MsClock* g_clock = &g_steady;
SteadyUsClock g_steadyUs;
UsClock* g_usClock = &g_steadyUs;
}  // namespace

std::uint32_t SteadyMsClock::Now() {
#ifdef _WIN32
  return timeGetTime();
#else
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
#endif
}

void SetClock(MsClock* clock) {
  g_clock = clock ? clock : &g_steady;
}
MsClock& CurrentClock() {
  return *g_clock;
}
std::uint32_t TimeGetTime() {
  return g_clock->Now();
}

std::uint64_t SteadyUsClock::NowUs() {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint64_t>(us.count());
}

void SetUsClock(UsClock* clock) {
  g_usClock = clock ? clock : &g_steadyUs;
}
UsClock& CurrentUsClock() {
  return *g_usClock;
}
std::uint64_t TimeGetTimeUs() {
  return g_usClock->NowUs();
}

}  // namespace quarn
