#pragma once

#include <string>

#include "device/adapters/adapter.h"

namespace quarn {

// What the driver service Windows names for a COM port tells about it:
// FTDIBUS and silabser read the chip's status live, CH341SER and Ser2pl
// report it from the last status message, usbser (CDC-ACM) reports no CTS,
// Serial is a port on the main board.
AdapterKind KindOfWindowsService(const std::string& service);

// The vendor and product id from a hardware id such as
// "USB\VID_1A86&PID_7523&REV_0264" or "FTDIBUS\COMPORT&VID_0403&PID_6001";
// false when it names none.
bool UsbIdsOfHardwareId(const std::string& hardwareId, std::string* vendorId,
                        std::string* productId);

// Looks the system's port ("\\.\COM14" or "COM14") up through SetupAPI: its
// driver service, USB identity and friendly name. Reads only; never opens the
// port. Unknown, with no driver, when no present device has that port name.
AdapterInfo LookUpComPortAdapter(const std::string& devicePath);

}  // namespace quarn
