#include "terminals.h"

// STUB: to be implemented.
namespace quarn {
const std::array<Terminal, 6> kTerminals{};
const Terminal* TerminalByNumber(int) { return nullptr; }
double ConvertRaw(Conversion, double) { return 0; }
double RawToVolts(int, double) { return 0; }
}  // namespace quarn
