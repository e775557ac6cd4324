#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

// Parsers of the command line's port options.

// "COM2=/dev/ttyUSB0" -> ("COM2", "/dev/ttyUSB0"); false with a message when
// the text is not of that form or names a port other than COM1..COM3.
bool ParsePortMapping(const std::string& text, std::string* portName, std::string* devicePath,
                      std::string* error);

// "R2,R3,R4,R5,R6,R7" with each 0..1023; otherwise nullopt and a message for
// the user in *error.
std::optional<std::array<int, 6>> ParseSimulatedReadings(const std::string& text,
                                                         std::string* error);

// A whole number of microseconds 0..max; otherwise nullopt and a message.
std::optional<std::uint32_t> ParseMicroseconds(const std::string& text, std::uint32_t max,
                                               std::string* error);
// Microseconds per line operation of the simulated box: a whole number
// 0..kMaxSimulatedLatencyUs; otherwise nullopt and a message in *error.
inline constexpr std::uint32_t kMaxSimulatedLatencyUs = 1000000;
std::optional<std::uint32_t> ParseSimulatedLatency(const std::string& text, std::string* error);

}  // namespace quarn
