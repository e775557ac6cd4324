#include "device/ftdi/ftdi_port.h"

#include <cerrno>
#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quarn {

std::string UsbDeviceNode(int bus, int address) {
  char node[40];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, address);
  return node;
}

UsbNodeAccess AccessOfUsbNode(const std::string& node) {
#ifdef _WIN32
  static_cast<void>(node);
  return UsbNodeAccess::Unknown;
#else
  if (access(node.c_str(), R_OK | W_OK) == 0) return UsbNodeAccess::Usable;
  return errno == ENOENT || errno == ENOTDIR ? UsbNodeAccess::Missing : UsbNodeAccess::Denied;
#endif
}

OpenStatus OpenStatusOfLibFtdi(int result, UsbNodeAccess node) {
  if (result == 0) return OpenStatus::Ok;
  if (node == UsbNodeAccess::Missing || node == UsbNodeAccess::Stale) return OpenStatus::NotFound;
  if (node == UsbNodeAccess::Denied) return OpenStatus::PermissionDenied;
  switch (result) {
    case -3:
      // By serial number: no such device. At a known node: the
      // configuration could not be set, the other channel being in use.
      return node == UsbNodeAccess::Unknown ? OpenStatus::NotFound : OpenStatus::Busy;
    case -5:  // the channel could not be claimed: another program has it
      return OpenStatus::Busy;
    case -8:  // "inappropriate permissions on device"
      return OpenStatus::PermissionDenied;
    default:
      return OpenStatus::Failed;
  }
}

std::string BitbangOpenHint(OpenStatus why) {
  if (why != OpenStatus::PermissionDenied) return {};
  return "Bit-bang mode opens the adapter's USB device node, which the udev rule\n"
         "60-quarn610-ftdi.rules opens to the logged-in user. The install puts it under\n"
         "lib/udev/rules.d, where udev reads it only under the prefix /usr; from another\n"
         "prefix copy it to /etc/udev/rules.d. Load it with\n"
         "  sudo udevadm control --reload-rules && sudo udevadm trigger\n"
         "and plug the adapter in again.";
}

}  // namespace quarn
