#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/box_port.h"
#include "device/link_status.h"
#include "device/sample.h"

namespace quarn {

// How a reading of the box went: the one verdict the window's reader, its
// pages and the commands act on. A line call that failed since the open
// decides it, whatever the box did.
enum class ReadingStatus {
  Answered,      // the box signalled ready: the values are the box's
  NoPort,        // no device is held: nothing was read
  Silent,        // the device is there, but the box never signalled ready
  Gone,          // the device went away
  NoModemLines,  // the device has no modem lines to switch or read
  LineFailed,    // a line call failed for another reason
};

// The verdict of a reading after a line call failed so.
constexpr ReadingStatus StatusAfter(LineFault fault) {
  switch (fault) {
    case LineFault::Gone:
      return ReadingStatus::Gone;
    case LineFault::NoModemLines:
      return ReadingStatus::NoModemLines;
    case LineFault::None:
    case LineFault::Failed:
      break;
  }
  return ReadingStatus::LineFailed;
}

// One whole reading of the six terminals, or why there is none.
struct BoxReading {
  ReadingStatus status = ReadingStatus::NoPort;
  Sample values;  // the box's values only when Answered; zeros otherwise

  // Whether the values may be shown and kept: the one test of every page and
  // command.
  bool Answered() const { return status == ReadingStatus::Answered; }
};

// What one line call of each kind takes, the median in microseconds: what
// the doctor tells of an adapter.
struct LineCallTimes {
  std::uint64_t rtsUs = 0;
  std::uint64_t dtrUs = 0;
  std::uint64_t breakUs = 0;
  std::uint64_t statusUs = 0;
};

// The seam between whoever reads the box (the window's reader, the commands)
// and the way the readings are taken: the read cycle, one line call at a
// time over a serial port, or a chip that takes a whole reading in a few
// transfers. Not thread-safe: one thread uses a link at a time.
class BoxLink {
 public:
  virtual ~BoxLink() = default;

  // Opens the port with its line settings and settle time and powers the
  // box up (break on, the power-up pause, DTR and RTS off).
  // Ok, or why the device could not be opened; any held device is closed
  // first. After SettingsRefused the device stays held (IsOpen) without the
  // rest state; NoCts and NoBreak: a port that cannot carry the box.
  virtual OpenStatus Open(const BoxPort& port) = 0;
  virtual bool IsOpen() const = 0;
  // One reading of terminals 2 to 7 and its verdict: Answered only when the
  // box signalled ready during it and no line call failed that makes its
  // values doubtful. A device found gone by any call (ReleaseBreak too) is
  // Gone at the next reading.
  virtual BoxReading Read() = 0;
  // DTR off, RTS off, break on: the rest state, the box powered.
  virtual void PutLinesAtRest() = 0;
  // Break off: the box loses its power.
  virtual void ReleaseBreak() = 0;
  virtual void Close() = 0;
  // What the user can do about an Open of this link that failed so, beyond
  // what the status itself tells: sentences ending without a line break, or
  // empty.
  virtual std::string OpenHint(OpenStatus why) const {
    static_cast<void>(why);
    return {};
  }

  // The median time of each kind of line call, over `samples` calls that
  // leave the lines as they are (the box keeps its power and sees no clock
  // edge); nullopt for a link that makes no single line calls.
  virtual std::optional<LineCallTimes> TimeLineCalls(int samples) {
    static_cast<void>(samples);
    return std::nullopt;
  }
};

}  // namespace quarn
