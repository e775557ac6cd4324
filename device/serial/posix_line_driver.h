#pragma once

#include <map>
#include <set>
#include <string>

#include "device/serial/line_driver.h"

namespace quarn {

// Real serial ports through termios and ioctl: one system call per line
// operation. "COM1".."COM3" name /dev/ttyS0../dev/ttyS2 unless mapped.
class PosixLineDriver final : public LineDriver {
 public:
  PosixLineDriver();
  ~PosixLineDriver() override;

  // Maps a port name ("COM2") to a device path ("/dev/ttyUSB0").
  void MapPort(const std::string& portName, const std::string& devicePath);
  std::string DevicePath(const std::string& portName) const;

  int Open(const std::string& deviceName, OpenStatus* why) override;
  bool Configure(int handle, const LineSettings& settings) override;
  bool SetTimeouts(int handle) override;
  void Close(int handle) override;
  bool SetRts(int handle, bool on) override;
  bool SetDtr(int handle, bool on) override;
  bool SetBreak(int handle, bool on) override;
  bool ModemStatus(int handle, unsigned* bits) override;
  LineFault LastFault() const override { return lastFault_; }

 private:
  // Passes ok through; on failure keeps why (from errno) for LastFault.
  bool Noted(bool ok);
  bool NotOurs();

  std::map<std::string, std::string> paths_;
  // Descriptors this driver opened; calls with any other handle fail without
  // touching the descriptor (handle 0 is standard input).
  std::set<int> open_;
  LineFault lastFault_ = LineFault::None;
};

}  // namespace quarn
