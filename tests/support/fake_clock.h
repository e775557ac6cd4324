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

}  // namespace quarn
