#pragma once

#include <cstdint>

#include "device/clock.h"
#include "device/serial/line_driver.h"

namespace quarn::test {

// Passes every call on, and lets each line call take `callUs` on the clock
// given (a test's clock moves on by it), as the control transfers of a USB
// adapter take about a millisecond each.
class SlowDriver final : public ForwardingLineDriver {
 public:
  SlowDriver(LineDriver& inner, Clock& clock, std::uint64_t callUs)
      : ForwardingLineDriver(inner), clock_(clock), callUs_(callUs) {}

  bool SetRts(int h, bool on) override { return Took(inner().SetRts(h, on)); }
  bool SetDtr(int h, bool on) override { return Took(inner().SetDtr(h, on)); }
  bool SetBreak(int h, bool on) override { return Took(inner().SetBreak(h, on)); }
  bool ModemStatus(int h, unsigned* bits) override { return Took(inner().ModemStatus(h, bits)); }

 private:
  bool Took(bool ok) {
    clock_.SleepUs(callUs_);
    return ok;
  }

  Clock& clock_;
  std::uint64_t callUs_;
};

}  // namespace quarn::test
