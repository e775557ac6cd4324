#pragma once

#include <array>
#include <cstddef>

namespace quarn {

// The six raw readings (0..1023) of one reading of the box, terminals 2 to 7
// in order: what the reader hands to the pages, the stores and the exports.
struct Sample {
  std::array<int, 6> raw{};

  // The raw reading of terminal 2..7.
  int Terminal(int number) const { return raw[static_cast<std::size_t>(number - 2)]; }
  bool operator==(const Sample&) const = default;
};

}  // namespace quarn
