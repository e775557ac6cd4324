#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <QLocale>
#include <QString>

#include "app/time_recorder/time_store.h"

namespace quarn {

// The time recorder's clipboard text: the header line, then one line per kept
// sample (time in seconds, terminals 2..7 in volts), tab-separated, CR LF
// between lines and none after the last. decimalPoint is what the user's
// number format writes as its decimal separator; in sample lines every "."
// becomes ",". A count outside 0..samples.size() is clamped.
QString TimeExportText(std::span<const TimeSample> samples, int count, const QString& decimalPoint);
QString TimeExportText(std::span<const TimeSample> samples, int count, const QLocale& locale);

inline constexpr const char* kTimeExportHeader = "t/s\tK2/V\tK3/V\tK4/V\tK5/V\tK6/V\tK7/V";

// One sample line of that text with decimal commas and without a line end:
// ms since the start, reading[1..6] the raw readings of terminals 2..7.
std::string TimeExportLine(std::uint64_t ms, const std::array<int, 7>& reading);

}  // namespace quarn
