#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace quarn::test {

// Runs the program in-process with args after the program name.
inline int RunQuarn610With(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  args.insert(args.begin(), "quarn610");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return RunQuarn610(static_cast<int>(args.size()), argv.data(), out, err);
}

}  // namespace quarn::test
