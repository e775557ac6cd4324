#include "axes.h"

// STUB: to be implemented.
namespace quarn {
QString FormatAxisLabel(double, int, int) { return {}; }
int AxisDecimals(double, double) { return 0; }
bool WithinGridBound(double v, double max) { return v <= max + 0.01 * max; }
}  // namespace quarn
