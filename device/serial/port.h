#pragma once

#include <cstdint>
#include <string>

#include "device/serial/line_driver.h"

namespace quarn {

// What the status reads of ReadCts and ReadDsr found since the last
// TakeStatusTally: how many there were, how many could not be read, and how
// often ReadDsr found the box ready. Tells a silent box from an answering one.
struct StatusTally {
  int reads = 0;
  int unreadable = 0;
  int ready = 0;
};

// One serial port and its control lines, over a driver: the handle while a
// device is held, the first line call that failed since the open, the tally
// of status reads, the settle time and the stopwatch of the read cycle.
// Without a device held the line operations still go to the driver (with
// handle 0), which refuses them. Not thread-safe: one thread at a time.
class Port {
 public:
  explicit Port(LineDriver& driver) : driver_(driver) {}
  ~Port() { Close(); }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // Opens the port's device, configures it with the port's line settings
  // and powers the box up: break on, 100 ms, DTR and RTS off. A held device
  // is closed first. SettingsRefused keeps the device held without the rest
  // state: the caller puts the lines at rest itself. The port's settle time
  // becomes SettleUs().
  OpenStatus Open(const BoxPort& port);
  void Close();
  bool IsOpen() const { return handle_ != 0; }
  int Handle() const { return handle_; }
  // Why the last Open failed (Ok after a success).
  OpenStatus LastOpenStatus() const { return lastOpenStatus_; }
  // The first line call on the held device that failed since the last
  // open, as the driver told it (None while all went through). Nothing here
  // acts on it: the line operations carry on.
  LineFault Fault() const { return fault_; }

  void SetRts(bool on);
  void SetDtr(bool on);
  void SetBreak(bool on);
  // When the status cannot be read, ReadCts gives 0 and ReadDsr gives 1, so a
  // cycle without a port returns at once instead of waiting for DSR.
  int ReadCts();
  int ReadDsr();
  StatusTally TakeStatusTally();

  // Adapters that report the modem status from a cache (filled by the chip's
  // periodic status reports) answer a status read right after a line change
  // with the state from before it. The settle time is slept before every
  // status read that follows a line change, so the answer is fresh; the
  // calls themselves stay the same. 0 while no device is held.
  std::uint32_t SettleUs() const { return settleUs_; }

  void StartStopwatch();
  std::uint32_t StopwatchMs() const;

 private:
  bool Noted(bool ok);
  bool QueryStatus(unsigned* bits);

  LineDriver& driver_;
  int handle_ = 0;
  OpenStatus lastOpenStatus_ = OpenStatus::Ok;
  LineFault fault_ = LineFault::None;
  StatusTally tally_;
  std::uint32_t settleUs_ = 0;
  bool linesMoved_ = false;  // a line changed since the last status read
  std::uint32_t stopwatchStart_ = 0;
};

}  // namespace quarn
