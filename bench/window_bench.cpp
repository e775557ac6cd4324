// The overview's refresh tick and the window's start on the simulated box.

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/overview/overview_page.h"
#include "app/window/main_window.h"
#include "components/analog_meter.h"
#include "device/clock.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"
#include "tests/support/fake_clock.h"

namespace {

using quarn::SimulatedBoxDriver;

// Resident memory of this process in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

// The first window of the process: what creating and showing it adds to the
// resident memory (every control, both stores, the pages' first paints, Qt's
// lazily loaded fonts and styles).
void BM_FirstWindowMemory(benchmark::State& state) {
  quarn::FakeClock clock(0, 1);  // no real time in the box's power-up pause
  const quarn::ScopedClock clockInUse(&clock);
  SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
  QTemporaryDir dir;
  for (auto _ : state) {
    const double before = ResidentBytes();
    auto window = std::make_unique<quarn::MainWindow>(dir.filePath("QUARN610.INI"),
                                                      std::make_unique<quarn::LineLink>(box));
    window->show();
    QCoreApplication::processEvents();
    state.counters["rss_growth_MiB"] = (ResidentBytes() - before) / (1024.0 * 1024.0);
    window.reset();  // the link's thread ends with the window
  }
}
BENCHMARK(BM_FirstWindowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One refresh tick with a port open: seven read cycles, six meter paints (the
// readings alternate, so every meter moves) and six labels.
void BM_OverviewTick(benchmark::State& state) {
  const std::array<int, 6> low{100, 200, 300, 400, 500, 600};
  const std::array<int, 6> high{900, 800, 700, 650, 550, 1000};
  SimulatedBoxDriver box(SimulatedBoxDriver::ConstantSignal(low));
  box.SetConversionMs(0);
  QTemporaryDir dir;
  quarn::MainWindow window(dir.filePath("QUARN610.INI"), std::make_unique<quarn::LineLink>(box),
                           quarn::LinkMode::Inline);
  window.OpenRememberedPort();  // opens COM2
  const auto lowSignal = SimulatedBoxDriver::ConstantSignal(low);
  const auto highSignal = SimulatedBoxDriver::ConstantSignal(high);
  bool flip = false;
  for (auto _ : state) {
    box.SetSignal(flip ? highSignal : lowSignal);
    flip = !flip;
    window.overviewPage()->RequestReading();
  }
  state.counters["meter_paints_per_tick"] =
      double(window.overviewPage()->ui().meters[0]->PaintCount()) / double(state.iterations());
}
BENCHMARK(BM_OverviewTick)->Unit(benchmark::kMicrosecond);

// Creating the window and showing it (the pages' first paints; the port
// opens on the link's thread meanwhile), with the box's 100 ms power-up
// pause taken off by a fake clock.
void BM_WindowStart(benchmark::State& state) {
  quarn::FakeClock clock(0, 1);
  const quarn::ScopedClock clockInUse(&clock);
  SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
  QTemporaryDir dir;
  for (auto _ : state) {
    auto window = std::make_unique<quarn::MainWindow>(dir.filePath("QUARN610.INI"),
                                                      std::make_unique<quarn::LineLink>(box));
    window->show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowStart)->Unit(benchmark::kMillisecond);

}  // namespace
