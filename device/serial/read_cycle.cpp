#include "device/serial/read_cycle.h"

#include "device/serial/port.h"

namespace quarn {

std::uint16_t ReadChannel(Port& port, int address) {
  // The low four address bits sit in bits 7..4 of the shift register, so bit 7
  // carries them out MSB first and zeros follow for the last six pulses.
  std::uint16_t s = static_cast<std::uint16_t>(static_cast<unsigned>(address) * 16u);
  std::uint16_t r = 0;
  for (int pulse = 0; pulse < 10; ++pulse) {
    port.SetRts((s & 0x80u) != 0);
    r = static_cast<std::uint16_t>(r * 2u);
    port.SetDtr(true);
    r = static_cast<std::uint16_t>(r + static_cast<unsigned>(port.ReadCts()));
    port.SetDtr(false);
    s = static_cast<std::uint16_t>(s * 2u);
  }

  port.StartStopwatch();
  while (port.ReadDsr() != 1 && port.StopwatchMs() < 3) {
  }
  return r;
}

std::array<int, 7> ReadSequence(Port& port) {
  std::array<int, 7> readings{};
  ReadChannel(port, 0);  // primes the converter; its result belongs to no terminal
  for (int k = 1; k <= 6; ++k) readings[static_cast<std::size_t>(k)] = ReadChannel(port, k);
  return readings;
}

}  // namespace quarn
