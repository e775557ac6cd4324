#include "recordings/time_export_line.h"

#include <algorithm>
#include <charconv>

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

void AppendTimeExportLine(std::u16string& line, std::uint64_t ms, const Sample& sample,
                          std::u16string_view separator) {
  AppendSeconds(line, ms, separator);
  AppendVoltsFields(line, sample, separator);
}

void AppendCentivolts(std::string& out, int centivolts, int width, char point) {
  char buf[16];
  char* end = buf + sizeof buf;
  char* at = end;
  const bool negative = centivolts < 0;
  unsigned magnitude =
      negative ? 0u - static_cast<unsigned>(centivolts) : static_cast<unsigned>(centivolts);
  *--at = static_cast<char>('0' + magnitude % 10);
  *--at = static_cast<char>('0' + magnitude / 10 % 10);
  *--at = point;
  magnitude /= 100;
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (negative) *--at = '-';
  const auto length = static_cast<int>(end - at);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(at, end);
}

void AppendTimeExportLine(std::string& line, std::uint64_t ms, const std::int16_t* centivolts) {
  AppendSeconds(line, ms, std::string_view(","));
  for (int i = 0; i < 6; ++i) {
    line += '\t';
    AppendCentivolts(line, centivolts[i], 5, ',');
  }
}

std::string TimeExportLine(std::uint64_t ms, const Sample& sample) {
  std::string line;
  AppendSeconds(line, ms, std::string_view(","));
  AppendVoltsFields(line, sample, std::string_view(","));
  return line;
}

}  // namespace quarn
