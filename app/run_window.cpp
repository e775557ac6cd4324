#include "run_window.h"

#include <cstdio>

// STUB: to be implemented.
namespace quarn {
int RunWindow(const WindowOptions&, int&, char**) {
  std::fprintf(stderr, "quarn610: the window is not built yet\n");
  return 1;
}
}  // namespace quarn
