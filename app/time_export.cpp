#include "time_export.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "terminals.h"

namespace quarn {

namespace {

// std::to_chars is printf in the "C" locale, whatever setlocale() says; the
// user's separator is put in afterwards.
void AppendNumber(std::string& out, double value, std::chars_format format, int precision,
                  std::size_t width, const std::string& decimalPoint) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  const std::string_view text(buf, ec == std::errc() ? std::size_t(end - buf) : 0);
  if (text.size() < width) out.append(width - text.size(), ' ');
  for (const char c : text) {
    if (c == '.')
      out += decimalPoint;
    else
      out += c;
  }
}

}  // namespace

QString TimeExportText(std::span<const TimeRecord> records, int count,
                       const QString& decimalPoint) {
  // Sample lines turn every "." into ",", also one that the separator wrote.
  QString sampleSeparator = decimalPoint;
  sampleSeparator.replace(QLatin1Char('.'), QLatin1Char(','));
  const std::string separator = sampleSeparator.toStdString();

  const std::size_t lines =
      std::clamp<std::size_t>(count < 0 ? 0 : std::size_t(count), 0, records.size());
  std::string text = "t/s\tK2/V\tK3/V\tK4/V\tK5/V\tK6/V\tK7/V";
  text.reserve(text.size() + lines * 64);
  for (std::size_t i = 0; i < lines; ++i) {
    const TimeRecord& record = records[i];
    text += "\r\n";
    const double seconds = static_cast<std::uint32_t>(record[7]) / 1000.0;
    AppendNumber(text, seconds, std::chars_format::general, 15, 0, separator);
    for (const Terminal& terminal : kTerminals) {
      text += '\t';
      const double volts = ConvertRaw(terminal.conversion, record[terminal.readingIndex]);
      AppendNumber(text, volts, std::chars_format::fixed, 2, 5, separator);
    }
  }
  return QString::fromStdString(text);
}

QString TimeExportText(std::span<const TimeRecord> records, int count, const QLocale& locale) {
  return TimeExportText(records, count, locale.decimalPoint());
}

}  // namespace quarn
