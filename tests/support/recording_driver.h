#pragma once

#include <string>
#include <vector>

#include "device/serial/line_driver.h"

namespace quarn::test {

// Passes every call on to another driver and notes each one that changes
// the port ("Open COM2", "Close", "Break 0", "Rts 1", ...), so tests see
// what the window did; status reads are not noted.
class RecordingDriver final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  std::vector<std::string> calls;
  int opens = 0;

  int Open(const std::string& name, OpenStatus* why) override {
    ++opens;
    calls.push_back("Open " + name);
    return inner().Open(name, why);
  }
  void Close(int h) override {
    calls.push_back("Close");
    inner().Close(h);
  }
  bool SetRts(int h, bool on) override {
    calls.push_back(on ? "Rts 1" : "Rts 0");
    return inner().SetRts(h, on);
  }
  bool SetDtr(int h, bool on) override {
    calls.push_back(on ? "Dtr 1" : "Dtr 0");
    return inner().SetDtr(h, on);
  }
  bool SetBreak(int h, bool on) override {
    calls.push_back(on ? "Break 1" : "Break 0");
    return inner().SetBreak(h, on);
  }
};

}  // namespace quarn::test
