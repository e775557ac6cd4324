#include "device/serial/port.h"

#include "device/clock.h"

namespace quarn {

namespace {

// The pause after the break is set, so the box can power up.
constexpr std::uint32_t kPowerUpMs = 100;

}  // namespace

OpenStatus Port::Open(const BoxPort& port) {
  Close();
  fault_ = LineFault::None;
  tally_ = StatusTally{};
  OpenStatus why = OpenStatus::Failed;
  const int handle = driver_.Open(port.name, &why);
  if (handle <= 0) {
    lastOpenStatus_ = why == OpenStatus::Ok ? OpenStatus::Failed : why;
    return lastOpenStatus_;
  }
  handle_ = handle;
  settleUs_ = port.settleUs;
  linesMoved_ = false;

  if (!driver_.Configure(handle_, port.line) || !driver_.SetTimeouts(handle_)) {
    lastOpenStatus_ = OpenStatus::SettingsRefused;
    return lastOpenStatus_;
  }
  // The box draws its power from the break; give it time to come up.
  SetBreak(true);
  DelayMs(kPowerUpMs);
  SetDtr(false);
  SetRts(false);
  lastOpenStatus_ = OpenStatus::Ok;
  return lastOpenStatus_;
}

void Port::Close() {
  if (handle_ != 0) driver_.Close(handle_);
  handle_ = 0;
  settleUs_ = 0;
}

bool Port::Noted(bool ok) {
  if (!ok && handle_ != 0 && fault_ == LineFault::None) fault_ = driver_.LastFault();
  return ok;
}

void Port::SetRts(bool on) {
  linesMoved_ = true;
  Noted(driver_.SetRts(handle_, on));
}

void Port::SetDtr(bool on) {
  linesMoved_ = true;
  Noted(driver_.SetDtr(handle_, on));
}

void Port::SetBreak(bool on) {
  linesMoved_ = true;
  Noted(driver_.SetBreak(handle_, on));
}

bool Port::QueryStatus(unsigned* bits) {
  ++tally_.reads;
  if (linesMoved_) {
    linesMoved_ = false;
    DelayUs(settleUs_);
  }
  if (Noted(driver_.ModemStatus(handle_, bits))) return true;
  ++tally_.unreadable;
  return false;
}

int Port::ReadCts() {
  unsigned bits = 0;
  if (!QueryStatus(&bits)) return 0;
  return (bits & kStatusCts) != 0 ? 1 : 0;
}

int Port::ReadDsr() {
  // Unreadable status counts as ready, so a cycle without a port does not
  // wait for a signal that cannot come.
  unsigned bits = 0;
  if (!QueryStatus(&bits)) return 1;
  if ((bits & kStatusDsr) == 0) return 0;
  ++tally_.ready;
  return 1;
}

StatusTally Port::TakeStatusTally() {
  const StatusTally tally = tally_;
  tally_ = StatusTally{};
  return tally;
}

void Port::StartStopwatch() {
  stopwatchStart_ = TimeGetTime();
}

std::uint32_t Port::StopwatchMs() const {
  return static_cast<std::uint32_t>(TimeGetTime() - stopwatchStart_);
}

}  // namespace quarn
