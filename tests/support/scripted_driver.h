#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/serial/line_driver.h"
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
  // While true the device is pulled out: opens fail as NotFound, and a call
  // on a handle fails and leaves that handle gone for good, as EIO does
  // (LastFault Gone).
  bool unplugged = false;
  // Why any other call that failed failed: what a driver that cannot tell
  // says, unless the test sets another reason.
  LineFault fault = LineFault::Failed;
  // Runs after every recorded call with its index: a test's way into the
  // middle of a reading.
  std::function<void(std::size_t)> onCall;
  std::set<int> gone;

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
    if (unplugged) {
      *why = OpenStatus::NotFound;
      return 0;
    }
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
    return Answers(handle);
  }
  bool SetDtr(int handle, bool on) override {
    Record("dtr", handle, on);
    return Answers(handle);
  }
  bool SetBreak(int handle, bool on) override {
    Record("break", handle, on);
    return Answers(handle);
  }
  bool ModemStatus(int handle, unsigned* bits) override {
    Record("status", handle);
    const auto answer = status(statusQueries++);
    if (clock_ != nullptr) clock_->Advance(statusMs);
    if (!Answers(handle)) return false;
    if (!answer) {
      lastFault_ = fault;
      return false;
    }
    *bits = *answer;
    return true;
  }
  LineFault LastFault() const override { return lastFault_; }

 private:
  void Record(const std::string& text) {
    calls.push_back(text);
    times.push_back(clock_ != nullptr ? clock_->Peek() : 0);
    if (onCall) onCall(calls.size() - 1);
  }
  bool Answers(int handle) {
    if (handle <= 0) {
      lastFault_ = LineFault::Failed;
      return false;
    }
    if (unplugged) gone.insert(handle);
    if (!gone.contains(handle)) return true;
    lastFault_ = LineFault::Gone;
    return false;
  }
  void Record(const std::string& op, int handle) {
    Record(op + "(" + std::to_string(handle) + ")");
  }
  void Record(const std::string& op, int handle, bool on) {
    Record(op + "(" + std::to_string(handle) + "," + (on ? "1" : "0") + ")");
  }

  FakeClock* clock_;
  LineFault lastFault_ = LineFault::None;
};

}  // namespace quarn::test
