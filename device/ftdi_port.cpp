#include "device/ftdi_port.h"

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
  if (node == UsbNodeAccess::Missing) return OpenStatus::NotFound;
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

}  // namespace quarn
