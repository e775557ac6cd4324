#pragma once

namespace quarn {

// Why an open failed; reported by the command line, never by the window.
enum class OpenStatus {
  Ok,
  NotFound,          // no such device
  Busy,              // another program (or this one) holds it
  PermissionDenied,  // typically: the user is not in the dialout group
  NotSerial,         // exists, but is not a terminal device
  Failed,            // anything else
  // The device opened, but refused its line settings; it stays held.
  SettingsRefused,
  // Ports that cannot carry the box, whatever the box does:
  NoCts,    // the adapter reports no CTS (CDC-ACM)
  NoBreak,  // the transmit line cannot be held in break, so the box gets no power
};

// Why a line call failed, as far as the driver can tell.
enum class LineFault {
  None,
  Gone,          // the device went away (an unplugged USB adapter)
  NoModemLines,  // the device has no modem lines to switch or read
  Failed,        // anything else, or a driver that cannot tell
};

}  // namespace quarn
