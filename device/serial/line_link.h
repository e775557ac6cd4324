#pragma once

#include <cstdint>
#include <string>

#include "device/box_link.h"
#include "device/serial/port.h"

namespace quarn {

// The box read one line call at a time: the read cycle over a port, 287
// line calls a reading. The driver is not owned and must outlive the link.
class LineLink final : public BoxLink {
 public:
  explicit LineLink(LineDriver& driver) : port_(driver) {}

  OpenStatus Open(const BoxPort& port) override;
  bool IsOpen() const override { return port_.IsOpen(); }
  // Without a device held the cycles still run, on handle 0, and read zeros.
  // A device whose status could be read in an earlier reading since the open
  // and now cannot at all counts as gone, whatever the driver says.
  BoxReading Read() override;
  void PutLinesAtRest() override;
  void ReleaseBreak() override;
  void Close() override;
  std::optional<LineCallTimes> TimeLineCalls(int samples) override;

  const Port& port() const { return port_; }

 private:
  Port port_;
  bool statusSeen_ = false;  // a reading since the open could read the status
};

}  // namespace quarn
