#include <benchmark/benchmark.h>

#include "device/adapter.h"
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

// One reading on a box whose status reaches the program every range(0) µs,
// as through a CH340: with the default settle that is what users of such
// chips pay per reading; at 0 the box is live and the cost must be as above.
void BM_ReadSequenceCachedStatus(benchmark::State& state) {
  const auto reportUs = static_cast<std::uint32_t>(state.range(0));
  SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
  box.SetCachedStatusUs(reportUs);
  const ScopedLineDriver link(&box);
  const std::uint32_t settle = DefaultSettleUs(SimulatedAdapter(reportUs));
  SetPortSettleUs("COM2", settle);
  if (OpenPort("COM2:9600,N,8,1") <= 0) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadSequence());
  }
  state.counters["settle_us"] = settle;
}
BENCHMARK(BM_ReadSequenceCachedStatus)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSequenceCachedStatus)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quarn

BENCHMARK_MAIN();
