// A build without libftdi: no FTDI chip can be opened in bit-bang mode.
#include "device/ftdi/ftdi_port.h"

namespace quarn {

std::unique_ptr<FtdiPort> MakeLibFtdiPort() {
  return nullptr;
}

bool HaveLibFtdi() {
  return false;
}

}  // namespace quarn
