#include "recordings/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quarn {

std::vector<ColumnStatistics> SelectionStatistics(const Recording& recording, std::size_t first,
                                                  std::size_t last) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  last = std::min(last, recording.Size());
  first = std::min(first, last);
  const std::size_t n = last - first;
  const bool timed = recording.HasTimes() && n > 0;

  // Times relative to the first sample's, in seconds; their mean and spread
  // are the same for every column.
  const std::int64_t origin = timed ? recording.TimeMs(first) : 0;
  double timeMean = 0;
  if (timed) {
    long double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += recording.TimeMs(i) - origin;
    timeMean = static_cast<double>(sum / n) / 1000.0;
  }

  std::vector<ColumnStatistics> all;
  for (int c = 0; c < recording.Columns(); ++c) {
    ColumnStatistics s;
    s.terminal = recording.ColumnTerminal(c);
    s.count = n;
    if (n == 0) {
      s.min = s.max = s.mean = s.stddev = s.slope = kNaN;
      all.push_back(s);
      continue;
    }
    // Hundredths of a volt add up exactly in whole numbers.
    std::int64_t sum = 0;
    std::int16_t lo = recording.Centivolts(c, first), hi = lo;
    for (std::size_t i = first; i < last; ++i) {
      const std::int16_t v = recording.Centivolts(c, i);
      sum += v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(n) / 100.0;
    double squares = 0, products = 0, timeSquares = 0;
    for (std::size_t i = first; i < last; ++i) {
      const double dv = recording.Volts(c, i) - mean;
      squares += dv * dv;
      if (timed) {
        const double dt = (recording.TimeMs(i) - origin) / 1000.0 - timeMean;
        products += dt * dv;
        timeSquares += dt * dt;
      }
    }
    s.min = lo / 100.0;
    s.max = hi / 100.0;
    s.mean = mean;
    s.stddev = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : kNaN;
    s.slope = timed && timeSquares > 0 ? products / timeSquares : kNaN;
    all.push_back(s);
  }
  return all;
}

}  // namespace quarn
