#pragma once

#include <cstdint>
#include <span>

#include "app/time_recorder/time_store.h"
#include "components/chart.h"
#include "device/terminals.h"

namespace quarn {

// Y of a raw reading on the time chart's common -10..+10 scale, the same for
// every terminal: 0 gives -10.0196, 512 gives 0, 1023 gives +10.
double TimeChartY(std::int32_t raw);

// X of a sample: its milliseconds as seconds.
double TimeChartX(const TimeSample& sample);

// Whether a terminal's curve is shown under a ChannelMask.
bool CurveShown(const Terminal& terminal, int channelMask);

// One segment of a terminal's curve from sample a to sample b, in its colour.
void DrawTimeSegment(ChartCore& chart, const Terminal& terminal, const TimeSample& a,
                     const TimeSample& b);

// The segments ending in sample `index` of every shown terminal, terminals 2..7.
void DrawTimeStep(ChartCore& chart, std::span<const TimeSample> samples, int index,
                  int channelMask);

// The whole kept run, sample by sample, all shown terminals of one segment
// before the next; nothing for fewer than two samples.
void DrawTimeCurves(ChartCore& chart, std::span<const TimeSample> samples, int count,
                    int channelMask);

}  // namespace quarn
