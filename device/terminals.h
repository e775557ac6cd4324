#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarn {

enum class Conversion { Bipolar5V, Unipolar10V, Bipolar10V };

// One row of the terminal table; the pages take everything about a terminal
// from here.
struct Terminal {
  int readingIndex;       // 1..6: read address, time store index
  int number;             // 2..7: what the user sees
  const char* longName;   // "Klemme 2"
  const char* shortName;  // "K2"
  const char* xyName;     // "KL2"
  double rangeMin;        // volts
  double rangeMax;
  Conversion conversion;
  const char* meterScale;  // major-tick labels of the overview meter
  std::uint32_t colour;    // 0x00BBGGRR
};

extern const std::array<Terminal, 6> kTerminals;

// The row of terminal number 2..7, or nullptr.
const Terminal* TerminalByNumber(int number);

// Volts of a raw reading by the given conversion.
double ConvertRaw(Conversion conversion, double raw);

// Volts of a raw reading of terminal 2..7; 0 for other terminals, -1000 for a
// negative raw reading.
double RawToVolts(int terminal, double raw);

// Volts with two decimals as printf's "%*.2f" ("%+*.2f" with plusSign)
// writes them in the "C" locale, padded on the left to width: the one
// format behind the overview's labels, both exports and the command line.
// The point is always "."; whoever shows another mark replaces it.
std::string VoltsText(double volts, int width = 0, bool plusSign = false);

}  // namespace quarn
