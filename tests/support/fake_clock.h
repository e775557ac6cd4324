#pragma once

#include <atomic>
#include <cstdint>

#include "device/clock.h"

namespace quarn {

// A clock that tests set by hand. Every reading advances it by `step`
// milliseconds afterwards, so busy-waits finish without real time passing.
// The link's thread and the window's may read it at once.
class FakeClock final : public MsClock {
 public:
  explicit FakeClock(std::uint32_t start = 0, std::uint32_t step = 0) : now_(start), step_(step) {}
  std::uint32_t Now() override {
    ++reads_;
    return now_.fetch_add(step_.load());
  }
  void Set(std::uint32_t ms) { now_ = ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }
  void SetStep(std::uint32_t step) { step_ = step; }
  std::uint32_t Peek() const { return now_; }
  std::uint64_t Reads() const { return reads_; }

 private:
  std::atomic<std::uint32_t> now_;
  std::atomic<std::uint32_t> step_;
  std::atomic<std::uint64_t> reads_ = 0;
};

// The microsecond clock likewise: every reading advances it by `step` µs.
// It can stand in for the millisecond clock as well (its microseconds / 1000,
// each reading also a step), so that both tell the same time.
class FakeUsClock final : public UsClock, public MsClock {
 public:
  explicit FakeUsClock(std::uint64_t start = 0, std::uint64_t step = 0)
      : now_(start), step_(step) {}
  std::uint64_t NowUs() override {
    const std::uint64_t t = now_;
    now_ += step_;
    ++reads_;
    return t;
  }
  std::uint32_t Now() override { return static_cast<std::uint32_t>(NowUs() / 1000); }
  void Set(std::uint64_t us) { now_ = us; }
  void Advance(std::uint64_t us) { now_ += us; }
  void SetStep(std::uint64_t step) { step_ = step; }
  std::uint64_t Peek() const { return now_; }
  std::uint64_t Reads() const { return reads_; }

 private:
  std::uint64_t now_;
  std::uint64_t step_;
  std::uint64_t reads_ = 0;
};

}  // namespace quarn
