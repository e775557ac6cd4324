#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recordings/recording.h"

namespace quarn {

// The least and greatest value of a column over a run of samples, in
// hundredths of a volt.
struct ValueSpan {
  std::int16_t min = 0;
  std::int16_t max = 0;
};

// Per column, the least and greatest value of every block of samples, so a
// view can give each pixel column the span of the samples behind it at the
// cost of a few blocks, at any length, and no spike is lost.
class RecordingSummary {
 public:
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kSuperBlock = kBlock * kBlock;

  // Takes in the samples the recording has gained since the last call.
  void Extend(const Recording& recording);
  // The span of column over samples [first, last); first < last <= Size().
  ValueSpan Span(const Recording& recording, int column, std::size_t first, std::size_t last) const;

 private:
  // [column][block]
  std::vector<std::vector<ValueSpan>> blocks_;
  std::vector<std::vector<ValueSpan>> superBlocks_;
};

}  // namespace quarn
