#pragma once

#include <cstdint>
#include <string>

#include "device/clock.h"
#include "device/line_driver.h"

namespace quarn {

// The one serial port of the program and its control lines. Module-level
// state: PortHandle (0 while no port is held) and the stopwatch start.

// The driver every operation goes through; nullptr means none (every open
// fails). Not owned. Replacing it forgets the held handle without closing it.
void SetLineDriver(LineDriver* driver);
LineDriver* CurrentLineDriver();

// Parses the settings text after its device name ("COM1:9600,N,8,1").
LineSettings ParseLineSettings(const std::string& settingsText);

int OpenPort(const std::string& settingsText);
void ClosePort();
bool PortIsOpen();
int PortHandle();
// Why the last OpenPort failed to open its device (Ok after a success or
// after a refused configuration).
OpenStatus LastOpenStatus();

// The first line call that failed since OpenPort took the port (None while
// all succeeded, also after a failed open). Nothing here acts on it: the
// line operations carry on as before, and a caller that must not pass a
// failed reading off as one asks after the read sequence.
LineFault PortFault();

void SetRts(bool on);
void SetDtr(bool on);
void SetBreak(bool on);
// When the status cannot be read, ReadCts gives 0 and ReadDsr gives 1, so a
// cycle without a port returns at once instead of waiting for DSR.
int ReadCts();
int ReadDsr();

// Whether the held port's device has gone away (LineDriver::Gone).
bool PortGone();

// What the status reads of ReadCts and ReadDsr found since the last
// TakeStatusTally: how many there were, how many could not be read, and how
// often ReadDsr found the box ready. Tells a silent box from an answering one.
struct StatusTally {
  int reads = 0;
  int unreadable = 0;
  int ready = 0;
};
StatusTally TakeStatusTally();

void DelayMs(std::uint32_t ms);
// Busy-waits us microseconds on the microsecond clock; 0 returns at once
// without reading it.
void DelayUs(std::uint32_t us);

// Adapters that report the modem status from a cache (filled by the chip's
// periodic status reports) answer a status read right after a line change
// with the state from before it. The settle time of a port is waited before
// every status read that follows a line change, so the answer is fresh; the
// calls themselves stay the same. Set per port name ("COM2"), taken by
// OpenPort of that name; forgotten when the driver changes.
void SetPortSettleUs(const std::string& portName, std::uint32_t us);
// The settle time of the held port (0 while none is held).
std::uint32_t SettleUs();
void StartStopwatch();
std::uint32_t StopwatchMs();

// Installs a driver (and a clock, if given) for a scope. On leaving it closes
// the port while the driver is still there, then puts back what was installed
// before.
class ScopedLineDriver {
 public:
  explicit ScopedLineDriver(LineDriver* driver, MsClock* clock = nullptr);
  ~ScopedLineDriver();
  ScopedLineDriver(const ScopedLineDriver&) = delete;
  ScopedLineDriver& operator=(const ScopedLineDriver&) = delete;

 private:
  LineDriver* previousDriver_ = nullptr;
  MsClock* previousClock_ = nullptr;
  bool clockSet_ = false;
};

}  // namespace quarn
