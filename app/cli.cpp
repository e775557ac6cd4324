#include "cli.h"

#include <cstdio>

// STUB: to be implemented.
namespace quarn {
int RunQuarn610(int, char**) {
  std::fprintf(stderr, "quarn610: not built yet\n");
  return 1;
}
}  // namespace quarn
