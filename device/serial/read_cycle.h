#pragma once

#include <array>
#include <cstdint>

namespace quarn {

class Port;

// One read cycle on the port: four address bits out on RTS, ten result bits
// in on CTS, clocked by DTR, then up to 3 ms for DSR.
std::uint16_t ReadChannel(Port& port, int address);

// The read sequence: address 0 (discarded), then 1..6. Element k (1..6) holds
// the raw reading of reading index k, i.e. terminal k + 1; element 0 is 0.
std::array<int, 7> ReadSequence(Port& port);

}  // namespace quarn
