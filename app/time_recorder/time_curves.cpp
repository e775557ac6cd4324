#include "app/time_recorder/time_curves.h"

#include <algorithm>

namespace quarn {

double TimeChartY(std::int32_t raw) {
  return static_cast<double>(raw - 512) / 511 * 10;
}

double TimeChartX(const TimeSample& record) {
  return static_cast<std::uint32_t>(record[7]) / 1000.0;
}

bool CurveShown(const Terminal& terminal, int channelMask) {
  const int bit = terminal.readingIndex - 1;
  return bit >= 0 && bit < 6 && ((channelMask >> bit) & 1);
}

void DrawTimeSegment(ChartCore& chart, const Terminal& terminal, const TimeSample& a,
                     const TimeSample& b) {
  chart.SetLineColor(static_cast<TColor>(terminal.colour));
  chart.PlotLine(TimeChartX(a), TimeChartY(a[terminal.readingIndex]), TimeChartX(b),
                 TimeChartY(b[terminal.readingIndex]));
}

void DrawTimeStep(ChartCore& chart, std::span<const TimeSample> records, int index,
                  int channelMask) {
  if (index < 1 || index >= static_cast<int>(records.size())) return;
  for (const Terminal& terminal : kTerminals) {
    if (CurveShown(terminal, channelMask))
      DrawTimeSegment(chart, terminal, records[index - 1], records[index]);
  }
}

void DrawTimeCurves(ChartCore& chart, std::span<const TimeSample> records, int count,
                    int channelMask) {
  const int end = std::min(count, static_cast<int>(records.size()));
  for (int k = 1; k < end; ++k) DrawTimeStep(chart, records, k, channelMask);
}

}  // namespace quarn
