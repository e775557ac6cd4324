#include "read_cycle.h"

// STUB: to be implemented.
namespace quarn {
std::uint16_t ReadChannel(int) { return 0; }
std::array<int, 7> ReadSequence() { return {}; }
}  // namespace quarn
