#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "device/serial/line_driver.h"

namespace quarn::test {

// A binary semaphore on a mutex: MinGW's std::binary_semaphore (GCC 12) can
// miss a release and wait for ever.
class Gate {
 public:
  void release() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_one();
  }
  void acquire() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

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
  Gate reached;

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
  Gate go_;
};

}  // namespace quarn::test
