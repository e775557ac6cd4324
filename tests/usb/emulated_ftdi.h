#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/ftdi/ftdi_chip.h"

namespace quarn::test {

struct EmulatedFtdiOptions {
  FtdiChip chip = FtdiChip::Ft232R;
  std::string serial = "QEMU6100";
  int bus = 1;
  int address = 5;
  // What the box behind the chip reads on terminals 2..7.
  std::array<int, 6> readings{0, 0, 0, 0, 0, 0};
  // What one USB transfer (a URB, or a line call on the tty) adds to the
  // time it takes here; the chip steps at its own rate meanwhile.
  std::uint32_t usbDelayUs = 0;
  // How long after the interface is given back ftdi_sio's probe (and udev)
  // take to make the tty again.
  std::uint32_t rebindDelayMs = 50;
  // After an unplug, this many URBs still fail with a transfer error
  // (EPROTO) before the kernel has noticed and every ioctl fails with
  // ENODEV.
  int unplugNoticedAfter = 0;
};

// What went over the bus since the counts were last cleared.
struct UsbCounts {
  int control = 0;  // control transfers (the vendor requests, descriptors)
  int bulkOut = 0;  // bulk URBs to the chip
  int bulkOutBytes = 0;
  int bulkIn = 0;  // bulk URBs from the chip
};

// An FTDI chip with the box behind its pins, as the kernel shows it: a
// umockdev testbed with the USB device in sysfs (descriptors, strings,
// serial number), its interface bound to ftdi_sio with a ttyUSB under it,
// and a handler that answers the usbdevfs ioctls libusb sends to its device
// node. A program started with PreloadEnvironment() sees it as a real
// adapter. The chip's pins are the simulated chip model's; the USB side
// (control requests, packets with their status bytes, claiming the
// interface and giving it back to ftdi_sio) is this class's.
class EmulatedFtdi {
 public:
  explicit EmulatedFtdi(EmulatedFtdiOptions options = {});
  ~EmulatedFtdi();
  EmulatedFtdi(const EmulatedFtdi&) = delete;
  EmulatedFtdi& operator=(const EmulatedFtdi&) = delete;

  // Whether this build can emulate the chip (umockdev was found), and if
  // not, why.
  static bool Available(std::string* why);

  // The environment entries ("NAME=value") a program needs to see the
  // testbed instead of the machine's own /sys and /dev.
  std::vector<std::string> PreloadEnvironment() const;
  // The tty of the box's channel ("/dev/ttyUSB0").
  std::string Tty() const;
  // The testbed's device node of the chip, as a program sees it.
  std::string UsbNode() const;

  // Pulled out: every ioctl on the open device fails with ENODEV from now
  // on. The kernel removes the nodes and sysfs entries a little later;
  // here they stay until RemoveNodes.
  void Unplug();
  void RemoveNodes();
  // The same, as the program writes for the writes-th time from now (that
  // write finds the device gone).
  void UnplugAtWrite(int writes);
  // Plugged in again at the next address.
  void Plug();

  // Lets other users than root into the testbed: they read sysfs, while
  // the USB device node stays root's alone (as without the udev rule).
  void LetOthersIn();

  UsbCounts Counts() const;
  void ClearCounts();
  // Whether ftdi_sio holds the interface (and the tty is there).
  bool BoundToSerialDriver() const;
  // Waits for ftdi_sio to have the interface again after it was given back;
  // false if it does not come within seconds.
  bool WaitForTty() const;
  // How often the interface was given back to ftdi_sio.
  int Reattaches() const;
  // Whether the chip was asked for more than its FIFOs hold.
  bool Hung() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarn::test
