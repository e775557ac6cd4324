#pragma once

namespace quarn {

// Runs the program with its command line; returns the exit code.
int RunQuarn610(int argc, char** argv);

}  // namespace quarn
