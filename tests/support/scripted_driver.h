#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/line_driver.h"
#include "device/port.h"
#include "tests/support/fake_clock.h"

namespace quarn::test {

// A LineDriver that records every call as text ("rts(7,1)") with the fake
// clock's reading at that moment, and answers as the test sets it up.
class ScriptedDriver final : public LineDriver {
 public:
  explicit ScriptedDriver(FakeClock* clock) : clock_(clock) {}

  int openHandle = 7;
  OpenStatus openWhy = OpenStatus::Ok;
  bool configureOk = true;
  bool timeoutsOk = true;
  // Status bits of the n-th status query (0-based); nullopt: unreadable.
  std::function<std::optional<unsigned>(int)> status = [](int) { return kStatusDsr; };
  // Milliseconds each status query takes (advances the fake clock).
  std::uint32_t statusMs = 0;

  std::vector<std::string> calls;
  std::vector<std::uint32_t> times;
  LineSettings lastSettings;
  int statusQueries = 0;

  void Clear() {
    calls.clear();
    times.clear();
    statusQueries = 0;
  }

  int Open(const std::string& deviceName, OpenStatus* why) override {
    Record("open(" + deviceName + ")");
    *why = openWhy;
    return openHandle;
  }
  bool Configure(int handle, const LineSettings& settings) override {
    Record("configure", handle);
    lastSettings = settings;
    return configureOk;
  }
  bool SetTimeouts(int handle) override {
    Record("timeouts", handle);
    return timeoutsOk;
  }
  void Close(int handle) override { Record("close", handle); }
  bool SetRts(int handle, bool on) override {
    Record("rts", handle, on);
    return handle > 0;
  }
  bool SetDtr(int handle, bool on) override {
    Record("dtr", handle, on);
    return handle > 0;
  }
  bool SetBreak(int handle, bool on) override {
    Record("break", handle, on);
    return handle > 0;
  }
  bool ModemStatus(int handle, unsigned* bits) override {
    Record("status", handle);
    const auto answer = status(statusQueries++);
    if (clock_ != nullptr) clock_->Advance(statusMs);
    if (!answer) return false;
    *bits = *answer;
    return true;
  }

 private:
  void Record(const std::string& text) {
    calls.push_back(text);
    times.push_back(clock_ != nullptr ? clock_->Peek() : 0);
  }
  void Record(const std::string& op, int handle) {
    Record(op + "(" + std::to_string(handle) + ")");
  }
  void Record(const std::string& op, int handle, bool on) {
    Record(op + "(" + std::to_string(handle) + "," + (on ? "1" : "0") + ")");
  }

  FakeClock* clock_;
};

}  // namespace quarn::test
