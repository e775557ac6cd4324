#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quarn {

// What the command line says about reaching the box: the simulated box, or
// the system's ports and the way they are read.
struct LinkOptions {
  bool simulate = false;
  bool simulateBitbang = false;  // the simulated box behind a simulated FTDI chip
  bool bitbang = false;
  std::uint32_t cachedStatusUs = 0;
  std::optional<std::uint32_t> settleUs;
  std::optional<std::array<int, 6>> constantReadings;
  std::optional<std::uint32_t> latencyUs;
  std::map<std::string, std::string> ports;  // COMn -> device
};

}  // namespace quarn
