#pragma once

#include <stdexcept>
#include <vector>

#include <QString>

namespace quarn {

// Raised by the axis arithmetic for ranges or steps it cannot work with
// (infinite ones); the chart ends its axis drawing on it without a word.
class AxisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Axis label text: fixed notation with Decimals >= 0 (halves away from zero,
// sign of the unrounded value), scientific with Decimals < 0; padded on the
// left to Width, never cut. The point is always ".". NaN and infinities read
// "NAN", "INF" and "-INF".
QString FormatAxisLabel(double value, int width, int decimals);

// log10 as the quotient of natural logarithms: -INF for 0, NaN below.
double Log10(double x);

// Decimals of an axis from its minimum and step. Throws AxisError for a
// minimum or step that is not finite.
int AxisDecimals(double minimum, double step);

// Whether a grid loop at v goes on for an axis ending at max.
bool WithinGridBound(double v, double max);

// No grid loop draws more lines than this, whatever the step.
inline constexpr int kMaxGridLines = 1000;

// The values a grid loop from minimum by step visits while within the bound of
// max, accumulated as the loop does. Stops early once the step no longer
// changes the value (every further line would repeat the last one) and after
// kMaxGridLines values.
std::vector<double> GridValues(double minimum, double maximum, double step);

}  // namespace quarn
