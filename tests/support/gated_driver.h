#pragma once

#include <atomic>
#include <cstddef>
#include <semaphore>

#include "device/line_driver.h"

namespace quarn::test {

// Passes every call on, and can hold the thread that makes the line calls in
// the middle of a reading until the test lets it go: the test knows the link
// is busy (reached), does what it wants to do during the reading, then
// releases it. Counts line changes and status reads only.
class GatedDriver final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  // Holds at the n-th line call from now (counted from 1). Call it while no
  // reading runs.
  void HoldAt(std::size_t n) { holdAt_ = count_ + n; }
  // Lets a held link go on; does nothing when none is held.
  void ReleaseIfHeld() {
    if (held_.exchange(false)) go_.release();
  }
  // Given once the link is held.
  std::binary_semaphore reached{0};

  bool SetRts(int h, bool on) override {
    Pass();
    return inner().SetRts(h, on);
  }
  bool SetDtr(int h, bool on) override {
    Pass();
    return inner().SetDtr(h, on);
  }
  bool ModemStatus(int h, unsigned* bits) override {
    Pass();
    return inner().ModemStatus(h, bits);
  }

 private:
  void Pass() {
    if (++count_ != holdAt_) return;
    held_ = true;
    reached.release();
    go_.acquire();
  }

  std::size_t count_ = 0;
  std::size_t holdAt_ = 0;
  std::atomic<bool> held_ = false;
  std::binary_semaphore go_{0};
};

}  // namespace quarn::test
