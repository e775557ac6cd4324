#pragma once

// The serial ports of the platform the program is built for. Both drivers
// take a port name to another device with MapPort and tell with DevicePath
// where a port name leads.
#ifdef _WIN32
#include "device/serial/win32_line_driver.h"
namespace quarn {
using SystemLineDriver = Win32LineDriver;
}  // namespace quarn
#else
#include "device/serial/posix_line_driver.h"
namespace quarn {
using SystemLineDriver = PosixLineDriver;
}  // namespace quarn
#endif
