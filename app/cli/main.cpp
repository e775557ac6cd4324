#include "app/cli/cli.h"

int main(int argc, char** argv) {
  return quarn::RunQuarn610(argc, argv);
}
