#include "device/terminals.h"

#include <charconv>
#include <cmath>

namespace quarn {

namespace {
constexpr std::uint32_t kAqua = 0xFFFF00;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr const char* kScale5 = "-5;-4;-3;-2;-1;0;1;2;3;4;5";
constexpr const char* kScale0To10 = "0;1;2;3;4;5;6;7;8;9;10";
constexpr const char* kScale10 = "-10;-8;-6;-4;-2;0;2;4;6;8;10";
}  // namespace

const std::array<Terminal, 6> kTerminals{{
    {1, 2, "Klemme 2", "K2", "KL2", -5.0, 5.0, Conversion::Bipolar5V, kScale5, kAqua},
    {2, 3, "Klemme 3", "K3", "KL3", 0.0, 10.0, Conversion::Unipolar10V, kScale0To10, kYellow},
    {3, 4, "Klemme 4", "K4", "KL4", -10.0, 10.0, Conversion::Bipolar10V, kScale10, kWhite},
    {4, 5, "Klemme 5", "K5", "KL5", -10.0, 10.0, Conversion::Bipolar10V, kScale10, kWhite},
    {5, 6, "Klemme 6", "K6", "KL6", 0.0, 10.0, Conversion::Unipolar10V, kScale0To10, kYellow},
    {6, 7, "Klemme 7", "K7", "KL7", -5.0, 5.0, Conversion::Bipolar5V, kScale5, kAqua},
}};

const Terminal* TerminalByNumber(int number) {
  if (number < 2 || number > 7) return nullptr;
  return &kTerminals[static_cast<std::size_t>(number - 2)];
}

double ConvertRaw(Conversion conversion, double raw) {
  // The order of the operations is part of the result: it makes +full scale
  // exact at raw 1023.
  switch (conversion) {
    case Conversion::Bipolar5V:
      return (raw - 512.0) / 511.0 * 5.0;
    case Conversion::Unipolar10V:
      return raw / 1023.0 * 10.0;
    case Conversion::Bipolar10V:
      return (raw - 512.0) / 511.0 * 10.0;
  }
  return 0.0;
}

double RawToVolts(int terminal, double raw) {
  if (raw < 0) return -1000.0;
  const Terminal* row = TerminalByNumber(terminal);
  return row == nullptr ? 0.0 : ConvertRaw(row->conversion, raw);
}

std::string VoltsText(double volts, int width, bool plusSign) {
  // std::to_chars ignores setlocale(), which Qt sets from the environment.
  char buf[400];
  std::size_t at = 0;
  if (plusSign && !std::signbit(volts)) buf[at++] = '+';
  const auto [end, ec] =
      std::to_chars(buf + at, buf + sizeof buf, volts, std::chars_format::fixed, 2);
  std::string text(buf, ec == std::errc() ? end : buf);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace quarn
