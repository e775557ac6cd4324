#pragma once

#include <iosfwd>
#include <string>

#include "device/adapter.h"
#include "device/line_driver.h"

namespace quarn {

// What read and doctor share: watching the box answer and the messages for
// what went wrong. Each Report function writes its message to err and returns
// the exit code.

// Passes every call through and notes whether a status read showed DSR, so
// a silent box can be told from one that answered.
class StatusWatch final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  bool SawDsr() const { return sawDsr_; }
  void Forget() { sawDsr_ = false; }

  bool ModemStatus(int handle, unsigned* bits) override {
    const bool ok = inner().ModemStatus(handle, bits);
    if (ok && (*bits & kStatusDsr) != 0) sawDsr_ = true;
    return ok;
  }

 private:
  bool sawDsr_ = false;
};

int ReportOpenFailure(const std::string& port, OpenStatus why, std::ostream& err);
// A line call that failed makes the readings worthless, whatever they show.
int ReportLineFault(const std::string& port, LineFault fault, std::ostream& err);
// A port that cannot carry the box.
int ReportRefusal(const std::string& port, Refusal why, std::ostream& err);

// Opens port ("COM2") through the guard installed as the line driver;
// kExitOk, or the exit code after saying why not.
int OpenForTheBox(const CarryGuard& guard, const std::string& port, const std::string& description,
                  std::ostream& err);
// After a reading: kExitOk if the box answered and every line call went
// through, or the exit code after saying why the readings are worthless.
int CheckReading(const StatusWatch& watch, const std::string& description, std::ostream& err);

}  // namespace quarn
