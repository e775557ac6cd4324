#include <cstdlib>

#include <benchmark/benchmark.h>
#include <QApplication>

#include "components/fonts.h"

// Benchmarks of widgets and pages need a QApplication and the same fonts as
// the program; offscreen, so they run without a display.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  quarn::InstallFontSubstitutions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
