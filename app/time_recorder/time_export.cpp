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

// Lines are built in UTF-16 so that the result needs no conversion.
using Line = std::u16string;

void AppendWithSeparator(Line& out, std::string_view text, std::u16string_view separator) {
  for (const char c : text) {
    if (c == '.')
      out += separator;
    else
      out += static_cast<char16_t>(c);
  }
}

// "%g" with 15 significant digits of ms / 1000. A time has at most ten
// significant digits, far inside a double's precision, so that is exactly the
// whole seconds and the millisecond digits without their trailing zeros.
void AppendSeconds(Line& out, std::uint32_t ms, std::u16string_view separator) {
  char buf[16];
  const auto end = std::to_chars(buf, buf + sizeof buf, ms / 1000).ptr;
  AppendWithSeparator(out, std::string_view(buf, end), separator);
  const std::uint32_t fraction = ms % 1000;
  if (fraction == 0) return;
  out += separator;
  const char16_t digits[3] = {char16_t(u'0' + fraction / 100), char16_t(u'0' + fraction / 10 % 10),
                              char16_t(u'0' + fraction % 10)};
  std::size_t length = 3;
  while (digits[length - 1] == u'0') --length;
  out.append(digits, length);
}

}  // namespace

QString TimeExportText(std::span<const TimeRecord> records, int count,
                       const QString& decimalPoint) {
  static const VoltsFields fields;
  // Sample lines turn every "." into ",", also one that the separator wrote.
  QString sampleSeparator = decimalPoint;
  sampleSeparator.replace(QLatin1Char('.'), QLatin1Char(','));
  const std::u16string_view separator(reinterpret_cast<const char16_t*>(sampleSeparator.utf16()),
                                      sampleSeparator.size());

  const std::size_t lines = std::min(static_cast<std::size_t>(std::max(count, 0)), records.size());
  QString text = QStringLiteral("t/s\tK2/V\tK3/V\tK4/V\tK5/V\tK6/V\tK7/V");
  text.reserve(text.size() + static_cast<qsizetype>(lines) * 50);
  Line line;
  for (std::size_t i = 0; i < lines; ++i) {
    const TimeRecord& record = records[i];
    line = u"\r\n";
    AppendSeconds(line, static_cast<std::uint32_t>(record[7]), separator);
    for (std::size_t t = 0; t < kTerminals.size(); ++t) {
      line += u'\t';
      const Terminal& terminal = kTerminals[t];
      const std::int32_t raw = record[terminal.readingIndex];
      if (raw >= 0 && raw < kReadings)
        AppendWithSeparator(line, fields.Text(t, raw), separator);
      else
        AppendWithSeparator(line, FormatVolts(ConvertRaw(terminal.conversion, raw)), separator);
    }
    text.append(QStringView(line.data(), static_cast<qsizetype>(line.size())));
  }
  return text;
}

QString TimeExportText(std::span<const TimeRecord> records, int count, const QLocale& locale) {
  return TimeExportText(records, count, locale.decimalPoint());
}

}  // namespace quarn
