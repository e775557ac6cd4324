#include <benchmark/benchmark.h>

#include "device/port.h"
#include "device/read_cycle.h"
#include "device/simulated_box.h"

namespace quarn {
namespace {

// One six-channel read sequence on the simulated box that answers at once.
void BM_ReadSequenceSimulatedBox(benchmark::State& state) {
  SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
  const ScopedLineDriver link(&box);
  if (OpenPort("COM2:9600,N,8,1") <= 0) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  const std::uint64_t before = box.CallCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadSequence());
  }
  const double calls = static_cast<double>(box.CallCount() - before);
  state.counters["driver_calls"] =
      benchmark::Counter(calls / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReadSequenceSimulatedBox);

}  // namespace
}  // namespace quarn

BENCHMARK_MAIN();
