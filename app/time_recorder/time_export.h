#pragma once

#include <span>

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

}  // namespace quarn
