#include "app/cli/cli.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // The output is the same bytes as on Linux: record's text lines end in
  // CR LF of their own, and no CR is put before any other LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  return quarn::RunQuarn610(argc, argv);
}
