#include "recordings/summary.h"

#include <algorithm>

namespace quarn {

namespace {

void Widen(ValueSpan& span, const ValueSpan& by) {
  span.min = std::min(span.min, by.min);
  span.max = std::max(span.max, by.max);
}

}  // namespace

void RecordingSummary::Extend(const Recording& recording) {
  const auto columns = static_cast<std::size_t>(recording.Columns());
  blocks_.resize(columns);
  superBlocks_.resize(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    auto& blocks = blocks_[c];
    const int column = static_cast<int>(c);
    for (std::size_t b = blocks.size(); (b + 1) * kBlock <= recording.Size(); ++b) {
      const std::size_t first = b * kBlock;
      ValueSpan span{recording.Centivolts(column, first), recording.Centivolts(column, first)};
      for (std::size_t i = first + 1; i < first + kBlock; ++i) {
        const std::int16_t v = recording.Centivolts(column, i);
        span.min = std::min(span.min, v);
        span.max = std::max(span.max, v);
      }
      blocks.push_back(span);
    }
    auto& supers = superBlocks_[c];
    for (std::size_t s = supers.size(); (s + 1) * kBlock <= blocks.size(); ++s) {
      ValueSpan span = blocks[s * kBlock];
      for (std::size_t b = s * kBlock + 1; b < (s + 1) * kBlock; ++b) Widen(span, blocks[b]);
      supers.push_back(span);
    }
  }
}

ValueSpan RecordingSummary::Span(const Recording& recording, int column, std::size_t first,
                                 std::size_t last) const {
  const auto& blocks = blocks_[static_cast<std::size_t>(column)];
  const auto& supers = superBlocks_[static_cast<std::size_t>(column)];
  ValueSpan span{recording.Centivolts(column, first), recording.Centivolts(column, first)};
  std::size_t i = first;
  while (i < last) {
    if (i % kSuperBlock == 0 && i + kSuperBlock <= last && i / kSuperBlock < supers.size()) {
      Widen(span, supers[i / kSuperBlock]);
      i += kSuperBlock;
    } else if (i % kBlock == 0 && i + kBlock <= last && i / kBlock < blocks.size()) {
      Widen(span, blocks[i / kBlock]);
      i += kBlock;
    } else {
      const std::int16_t v = recording.Centivolts(column, i++);
      span.min = std::min(span.min, v);
      span.max = std::max(span.max, v);
    }
  }
  return span;
}

}  // namespace quarn
