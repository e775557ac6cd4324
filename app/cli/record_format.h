#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/sample.h"

namespace quarn {

// The recorder's two line formats. Text is the time recorder's export
// (tab-separated, seconds and volts with decimal commas, CR LF) so that a
// spreadsheet opens both alike; CSV is for scripts (decimal points, LF).
enum class RecordFormat { Text, Csv };

// The header line with its line end.
std::string RecordHeader(RecordFormat format);
// One sample with its line end, taken ms after the start.
std::string RecordLine(RecordFormat format, std::uint64_t ms, const Sample& sample);

// A duration as given on the command line: whole "90s", "10min", "24h", or a
// plain number of seconds. nullopt for anything else, for zero and for what
// overflows.
std::optional<std::uint64_t> ParseDurationMs(std::string_view text);

// The progress line: time since the start, samples so far and the volts of
// the last sample's six terminals, without line end.
std::string ProgressText(std::uint64_t elapsedMs, std::uint64_t samples, const Sample& last);

}  // namespace quarn
