#pragma once

#include <QString>

namespace quarn {

// Axis label text: fixed notation with Decimals >= 0 (halves away from zero,
// sign of the unrounded value), scientific with Decimals < 0; padded on the
// left to Width, never cut. The point is always ".".
QString FormatAxisLabel(double value, int width, int decimals);

// Decimals of an axis from its minimum and step.
int AxisDecimals(double minimum, double step);

// Whether a grid loop at v goes on for an axis ending at max.
bool WithinGridBound(double v, double max);

// No grid loop draws more lines than this, whatever the step.
inline constexpr int kMaxGridLines = 1000;

}  // namespace quarn
