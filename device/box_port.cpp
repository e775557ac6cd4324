#include "device/box_port.h"

#include <cctype>

namespace quarn {

std::optional<BoxPort> BoxPortNumbered(int number, std::uint32_t settleUs) {
  if (number < 1 || number > kBoxPortCount) return std::nullopt;
  return BoxPort{.name = "COM" + std::to_string(number), .settleUs = settleUs};
}

std::optional<int> BoxPortNumber(const std::string& name) {
  if (name.size() != 4) return std::nullopt;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int number = 1; number <= kBoxPortCount; ++number) {
    if (upper == "COM" + std::to_string(number)) return number;
  }
  return std::nullopt;
}

std::array<BoxPort, kBoxPortCount> BoxPorts() {
  std::array<BoxPort, kBoxPortCount> ports;
  for (int number = 1; number <= kBoxPortCount; ++number) {
    ports[static_cast<std::size_t>(number - 1)] = *BoxPortNumbered(number);
  }
  return ports;
}

}  // namespace quarn
