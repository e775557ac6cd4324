#pragma once

#include <string>
#include <string_view>

namespace quarn {

// A piece of the command line (or a path) as the program's messages show it:
// control characters, a backslash (not on Windows, where paths are full of
// them) and bytes that are no UTF-8 escaped, so
// nothing reaches the terminal as a command; and shortened to its start and
// end when long, so that a huge argument does not flood the screen.
std::string Shown(std::string_view text);

}  // namespace quarn
