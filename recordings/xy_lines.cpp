#include "recordings/xy_lines.h"

#include <algorithm>

#include "device/terminals.h"
#include "recordings/time_export_line.h"

namespace quarn {

namespace {

void AppendVolts(std::string& out, double volts) {
  char buffer[kVoltsTextMax];
  char* end = WriteVoltsText(buffer, volts);
  std::replace(buffer, end, '.', ',');
  out.append(buffer, end);
}

}  // namespace

std::string XyHeaderLine(int xTerminal, int yTerminal) {
  return "KL" + std::to_string(xTerminal) + " in V\tKL" + std::to_string(yTerminal) + " in V\r\n";
}

void AppendXyLine(std::string& out, double xVolts, double yVolts) {
  AppendVolts(out, xVolts);
  out += '\t';
  AppendVolts(out, yVolts);
  out += "\r\n";
}

void AppendXyLine(std::string& out, int xCentivolts, int yCentivolts) {
  AppendCentivolts(out, xCentivolts, 0, ',');
  out += '\t';
  AppendCentivolts(out, yCentivolts, 0, ',');
  out += "\r\n";
}

}  // namespace quarn
