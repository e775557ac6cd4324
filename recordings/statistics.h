#pragma once

#include <cstddef>
#include <vector>

#include "recordings/recording.h"

namespace quarn {

// The figures of one column over a selection of samples. Volts; the slope
// of the least-squares line through (seconds, volts) in V/s. stddev is the
// sample standard deviation (n - 1), NaN below two samples; slope is NaN
// when the samples do not span any time (or the recording has no times).
struct ColumnStatistics {
  int terminal = 0;
  std::size_t count = 0;
  double min = 0;
  double max = 0;
  double mean = 0;
  double stddev = 0;
  double slope = 0;
};

// Every column's figures over samples [first, last), clamped to the
// recording; count 0 and NaN figures for an empty selection.
std::vector<ColumnStatistics> SelectionStatistics(const Recording& recording, std::size_t first,
                                                  std::size_t last);

}  // namespace quarn
