#pragma once

namespace quarn {

// The usage lines, which a usage error repeats, and the rest of --help.
extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace quarn
