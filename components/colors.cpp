#include "colors.h"

// STUB: to be implemented.
namespace quarn {
QRgb ResolveColor(TColor c, const QPalette&) {
  const auto u = static_cast<std::uint32_t>(c);
  return qRgb(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}
}  // namespace quarn
