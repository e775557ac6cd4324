#include "device/read_cycle.h"

#include "device/port.h"

namespace quarn {

std::uint16_t ReadChannel(int address) {
  // The low four address bits sit in bits 7..4 of the shift register, so bit 7
  // carries them out MSB first and zeros follow for the last six pulses.
  std::uint16_t s = static_cast<std::uint16_t>(static_cast<unsigned>(address) * 16u);
  std::uint16_t r = 0;
  for (int pulse = 0; pulse < 10; ++pulse) {
    SetRts((s & 0x80u) != 0);
    r = static_cast<std::uint16_t>(r * 2u);
    SetDtr(true);
    r = static_cast<std::uint16_t>(r + static_cast<unsigned>(ReadCts()));
    SetDtr(false);
    s = static_cast<std::uint16_t>(s * 2u);
  }

  StartStopwatch();
  while (ReadDsr() != 1 && StopwatchMs() < 3) {
  }
  return r;
}

std::array<int, 7> ReadSequence() {
  std::array<int, 7> readings{};
  ReadChannel(0);  // primes the converter; its result belongs to no terminal
  for (int k = 1; k <= 6; ++k) readings[static_cast<std::size_t>(k)] = ReadChannel(k);
  return readings;
}

}  // namespace quarn
