#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "device/serial/line_driver.h"

namespace quarn {

// What kind of thing sits behind a port, as far as the box is concerned.
enum class AdapterKind {
  LiveStatus,      // USB adapters whose status read asks the chip (ftdi_sio, cp210x)
  CachedStatus,    // USB adapters that answer from the last status report (ch341-uart, pl2303)
  NoCts,           // CDC-ACM: reports CTS as always on
  Uart,            // a UART on the main board (serial8250)
  PseudoTerminal,  // no modem lines at all
  Simulated,       // the simulated box
  Unknown,         // a driver this program does not know
};

struct AdapterInfo {
  AdapterKind kind = AdapterKind::Unknown;
  std::string device;  // the device node, links followed
  std::string driver;  // the kernel driver's name; empty when none was found
  std::string vendorId;
  std::string productId;
  std::string product;                 // the USB product string
  std::uint32_t statusIntervalUs = 0;  // the status (interrupt-in) endpoint's interval; 0: none
  // Where the USB device sits, for libraries that open it through USB
  // rather than through its tty.
  int busNumber = 0;         // 0: not known
  int deviceAddress = 0;     // 0: not known
  std::string serial;        // the USB serial number string
  unsigned bcdDevice = 0;    // the device release, which tells an FTDI chip's kind
  int interfaceNumber = -1;  // the tty's USB interface (a dual or quad chip's channel); -1: none
};

AdapterKind KindOfDriver(const std::string& driver);

// The status report interval assumed for a cached-status adapter whose
// endpoint could not be found: such chips report at most once a frame.
inline constexpr std::uint32_t kAssumedStatusIntervalUs = 1000;
// The longest settle time taken: 77 waits of it make one reading.
inline constexpr std::uint32_t kMaxSettleUs = 100000;

// The settle time a port gets unless told otherwise: twice the status
// report interval plus 1 ms where the status is cached, 0 elsewhere.
std::uint32_t DefaultSettleUs(const AdapterInfo& adapter);

// Follows the links of devicePath (/dev/serial/by-id/...) and looks the tty
// up under the sysfs root ("/sys"): its driver, USB identity and status
// endpoint. Reads only; never opens the device.
AdapterInfo LookUpAdapter(const std::string& devicePath, const std::string& sysfsRoot = "/sys");

// The simulated box, with its status cached every cachedStatusUs (0: live).
AdapterInfo SimulatedAdapter(std::uint32_t cachedStatusUs);

// "1ms", "125us" (sysfs's endpoint interval) in microseconds; 0 if unreadable.
std::uint32_t ParseEndpointInterval(const std::string& text);

// Keeps the box off ports that cannot carry it: a port known to report no CTS
// does not open (NoCts), and neither does one whose break is refused (tried
// right after opening, NoBreak; the break stays set, as the open sequence
// wants it).
class CarryGuard final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  void RefuseNoCts(const std::string& portName) { noCts_.insert(portName); }

  int Open(const std::string& deviceName, OpenStatus* why) override;

 private:
  std::set<std::string> noCts_;
};

}  // namespace quarn
