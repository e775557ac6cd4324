#include "app/time_recorder/time_export.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "device/terminals.h"

namespace quarn {

namespace {

constexpr int kReadings = 1024;
constexpr std::size_t kFieldChars = 8;

std::string FormatVolts(double volts) {
  return VoltsText(volts, 5);
}

// The volts fields of every possible reading, per terminal, formatted once:
// an export then only copies bytes.
class VoltsFields {
 public:
  VoltsFields() {
    for (std::size_t t = 0; t < kTerminals.size(); ++t) {
      for (int raw = 0; raw < kReadings; ++raw) {
        const std::string text = FormatVolts(ConvertRaw(kTerminals[t].conversion, raw));
        Field& field = fields_[t][raw];
        field.size = std::min(text.size(), kFieldChars);
        std::copy_n(text.data(), field.size, field.chars);
      }
    }
  }
  std::string_view Text(std::size_t terminal, int raw) const {
    const Field& field = fields_[terminal][raw];
    return {field.chars, field.size};
  }

 private:
  struct Field {
    char chars[kFieldChars] = {};
    std::size_t size = 0;
  };
  Field fields_[6][kReadings];
};

const VoltsFields& Fields() {
  static const VoltsFields fields;
  return fields;
}

// Lines are built in UTF-16 so that the result needs no conversion.
using Line = std::u16string;

template <typename Text>
void AppendWithSeparator(Text& out, std::string_view text,
                         std::basic_string_view<typename Text::value_type> separator) {
  for (const char c : text) {
    if (c == '.')
      out += separator;
    else
      out += static_cast<typename Text::value_type>(c);
  }
}

// "%g" with 15 significant digits of ms / 1000. A time has at most ten
// significant digits, far inside a double's precision, so that is exactly the
// whole seconds and the millisecond digits without their trailing zeros.
template <typename Text>
void AppendSeconds(Text& out, std::uint64_t ms,
                   std::basic_string_view<typename Text::value_type> separator) {
  using Char = typename Text::value_type;
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, ms / 1000).ptr;
  AppendWithSeparator(out, std::string_view(buf, end), separator);
  const auto fraction = static_cast<unsigned>(ms % 1000);
  if (fraction == 0) return;
  out += separator;
  const Char digits[3] = {Char('0' + fraction / 100), Char('0' + fraction / 10 % 10),
                          Char('0' + fraction % 10)};
  std::size_t length = 3;
  while (digits[length - 1] == Char('0')) --length;
  out.append(digits, length);
}

// Terminals 2..7 of one sample, each after a tab.
template <typename Text>
void AppendVoltsFields(Text& out, const Sample& sample,
                       std::basic_string_view<typename Text::value_type> separator) {
  for (std::size_t t = 0; t < kTerminals.size(); ++t) {
    out += static_cast<typename Text::value_type>('\t');
    const Terminal& terminal = kTerminals[t];
    const int raw = sample.Terminal(terminal.number);
    if (raw >= 0 && raw < kReadings)
      AppendWithSeparator(out, Fields().Text(t, raw), separator);
    else
      AppendWithSeparator(out, FormatVolts(ConvertRaw(terminal.conversion, raw)), separator);
  }
}

}  // namespace

QString TimeExportText(std::span<const TimeSample> samples, int count,
                       const QString& decimalPoint) {
  // Sample lines turn every "." into ",", also one that the separator wrote.
  QString sampleSeparator = decimalPoint;
  sampleSeparator.replace(QLatin1Char('.'), QLatin1Char(','));
  const std::u16string_view separator(reinterpret_cast<const char16_t*>(sampleSeparator.utf16()),
                                      sampleSeparator.size());

  const std::size_t lines = std::min(static_cast<std::size_t>(std::max(count, 0)), samples.size());
  QString text = QString::fromLatin1(kTimeExportHeader);
  text.reserve(text.size() + static_cast<qsizetype>(lines) * 50);
  Line line;
  for (std::size_t i = 0; i < lines; ++i) {
    const TimeSample& sample = samples[i];
    line = u"\r\n";
    AppendSeconds(line, sample.elapsedMs, separator);
    AppendVoltsFields(line, sample.values, separator);
    text.append(QStringView(line.data(), static_cast<qsizetype>(line.size())));
  }
  return text;
}

QString TimeExportText(std::span<const TimeSample> samples, int count, const QLocale& locale) {
  return TimeExportText(samples, count, locale.decimalPoint());
}

std::string TimeExportLine(std::uint64_t ms, const std::array<int, 7>& reading) {
  Sample sample;
  std::copy(reading.begin() + 1, reading.end(), sample.raw.begin());
  std::string line;
  AppendSeconds(line, ms, std::string_view(","));
  AppendVoltsFields(line, sample, std::string_view(","));
  return line;
}

}  // namespace quarn
