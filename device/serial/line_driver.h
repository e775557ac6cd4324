#pragma once

#include <optional>
#include <string>

#include "device/box_port.h"
#include "device/link_status.h"

namespace quarn {

// Modem status bits as the status query reports them.
inline constexpr unsigned kStatusCts = 0x10;
inline constexpr unsigned kStatusDsr = 0x20;

// The seam between the device link and whatever is on the other side of it:
// a real serial port or the simulated box. Every call is exactly one call into
// the OS (or the model): nothing cached, so the order of the calls is the order
// on the wire. Calls with a handle the driver does not hold fail and change
// nothing.
class LineDriver {
 public:
  virtual ~LineDriver() = default;

  // Opens "COM1".."COM3" (or whatever name the driver maps) for exclusive use.
  // Returns a handle > 0, or 0 and the reason in *why.
  virtual int Open(const std::string& deviceName, OpenStatus* why) = 0;
  // Binary mode, no flow control, then the given line parameters.
  virtual bool Configure(int handle, const LineSettings& settings) = 0;
  virtual bool SetTimeouts(int handle) = 0;
  virtual void Close(int handle) = 0;

  virtual bool SetRts(int handle, bool on) = 0;
  virtual bool SetDtr(int handle, bool on) = 0;
  virtual bool SetBreak(int handle, bool on) = 0;
  // Reads the modem status bits (kStatusCts, kStatusDsr); false when the
  // status cannot be read (no such handle, no modem lines, device gone).
  virtual bool ModemStatus(int handle, unsigned* bits) = 0;
  // Why the most recent line call that returned false failed: the one
  // place where a failure is classified (a pulled USB adapter is Gone).
  virtual LineFault LastFault() const { return LineFault::Failed; }
};

// Passes every call on to another driver. A wrapper that watches some calls
// derives from it and overrides only those.
class ForwardingLineDriver : public LineDriver {
 public:
  explicit ForwardingLineDriver(LineDriver& inner) : inner_(inner) {}

  int Open(const std::string& deviceName, OpenStatus* why) override {
    return inner_.Open(deviceName, why);
  }
  bool Configure(int handle, const LineSettings& settings) override {
    return inner_.Configure(handle, settings);
  }
  bool SetTimeouts(int handle) override { return inner_.SetTimeouts(handle); }
  void Close(int handle) override { inner_.Close(handle); }
  bool SetRts(int handle, bool on) override { return inner_.SetRts(handle, on); }
  bool SetDtr(int handle, bool on) override { return inner_.SetDtr(handle, on); }
  bool SetBreak(int handle, bool on) override { return inner_.SetBreak(handle, on); }
  bool ModemStatus(int handle, unsigned* bits) override { return inner_.ModemStatus(handle, bits); }
  LineFault LastFault() const override { return inner_.LastFault(); }

 protected:
  LineDriver& inner() { return inner_; }

 private:
  LineDriver& inner_;
};

}  // namespace quarn
