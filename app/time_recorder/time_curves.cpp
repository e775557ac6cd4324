#include "app/time_recorder/time_curves.h"

#include <algorithm>

namespace quarn {

double TimeChartY(std::int32_t raw) {
  return static_cast<double>(raw - 512) / 511 * 10;
}

double TimeChartX(const TimeSample& sample) {
  return sample.elapsedMs / 1000.0;
}

bool CurveShown(const Terminal& terminal, int channelMask) {
  const int bit = terminal.readingIndex - 1;
  return bit >= 0 && bit < 6 && ((channelMask >> bit) & 1);
}

void DrawTimeSegment(ChartCore& chart, const Terminal& terminal, const TimeSample& a,
                     const TimeSample& b) {
  chart.SetLineColor(static_cast<TColor>(terminal.colour));
  chart.PlotLine(TimeChartX(a), TimeChartY(a.values.Terminal(terminal.number)), TimeChartX(b),
                 TimeChartY(b.values.Terminal(terminal.number)));
}

void DrawTimeStep(ChartCore& chart, std::span<const TimeSample> samples, int index,
                  int channelMask) {
  if (index < 1 || index >= static_cast<int>(samples.size())) return;
  for (const Terminal& terminal : kTerminals) {
    if (CurveShown(terminal, channelMask))
      DrawTimeSegment(chart, terminal, samples[index - 1], samples[index]);
  }
}

void DrawTimeCurves(ChartCore& chart, std::span<const TimeSample> samples, int count,
                    int channelMask) {
  const int end = std::min(count, static_cast<int>(samples.size()));
  for (int k = 1; k < end; ++k) DrawTimeStep(chart, samples, k, channelMask);
}

}  // namespace quarn
