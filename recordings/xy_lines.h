#pragma once

#include <string>

namespace quarn {

// The XY recorder's text: a header "KL<x> in V<TAB>KL<y> in V", then one line
// per point with both volts, fixed two decimals with a decimal comma under
// every locale; every line, the last too, ends in CR LF.
std::string XyHeaderLine(int xTerminal, int yTerminal);
void AppendXyLine(std::string& out, double xVolts, double yVolts);
// The same for volts already known in hundredths of a volt.
void AppendXyLine(std::string& out, int xCentivolts, int yCentivolts);

}  // namespace quarn
