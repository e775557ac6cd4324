#pragma once

#include <atomic>
#include <cstdint>

#include "device/clock.h"

namespace quarn {

// A clock that tests set by hand, in milliseconds. Every reading advances it
// by `step` milliseconds afterwards, so polls finish without real time
// passing; a sleep moves it on by the time slept. It keeps microseconds
// underneath, so the millisecond clock (TimeGetTime) wraps at 2^32 as the
// real one does. The link's thread and the window's may read it at once.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::uint32_t start = 0, std::uint32_t step = 0)
      : nowUs_(std::uint64_t{start} * 1000), stepMs_(step) {}
  std::uint64_t NowUs() override {
    ++reads_;
    return nowUs_.fetch_add(std::uint64_t{stepMs_.load()} * 1000);
  }
  void SleepUs(std::uint64_t us) override { nowUs_ += us; }
  void Set(std::uint32_t ms) { nowUs_ = std::uint64_t{ms} * 1000; }
  void Advance(std::uint32_t ms) { nowUs_ += std::uint64_t{ms} * 1000; }
  void SetStep(std::uint32_t step) { stepMs_ = step; }
  // The millisecond clock's reading, without advancing it.
  std::uint32_t Peek() const { return static_cast<std::uint32_t>(nowUs_.load() / 1000); }
  std::uint64_t Reads() const { return reads_; }

 private:
  std::atomic<std::uint64_t> nowUs_;
  std::atomic<std::uint32_t> stepMs_;
  std::atomic<std::uint64_t> reads_ = 0;
};

// The same in microseconds: every reading advances it by `step` µs.
class FakeUsClock final : public Clock {
 public:
  explicit FakeUsClock(std::uint64_t start = 0, std::uint64_t step = 0)
      : now_(start), step_(step) {}
  std::uint64_t NowUs() override {
    ++reads_;
    return now_.fetch_add(step_.load());
  }
  void SleepUs(std::uint64_t us) override { now_ += us; }
  void Set(std::uint64_t us) { now_ = us; }
  void Advance(std::uint64_t us) { now_ += us; }
  void SetStep(std::uint64_t step) { step_ = step; }
  std::uint64_t Peek() const { return now_; }
  std::uint64_t Reads() const { return reads_; }

 private:
  std::atomic<std::uint64_t> now_;
  std::atomic<std::uint64_t> step_;
  std::atomic<std::uint64_t> reads_ = 0;
};

}  // namespace quarn
