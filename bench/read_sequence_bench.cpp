#include <time.h>

#include <chrono>

#include <benchmark/benchmark.h>

#include "device/adapters/adapter.h"
#include "device/serial/line_link.h"
#include "device/serial/port.h"
#include "device/serial/read_cycle.h"
#include "device/simulation/simulated_box.h"

namespace quarn {
namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One six-channel read sequence on the simulated box that answers at once.
void BM_ReadSequenceSimulatedBox(benchmark::State& state) {
  SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
  Port port(box);
  if (port.Open(BoxPort{"COM2"}) != OpenStatus::Ok) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  const std::uint64_t before = box.CallCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadSequence(port));
  }
  const double calls = static_cast<double>(box.CallCount() - before);
  state.counters["driver_calls"] =
      benchmark::Counter(calls / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReadSequenceSimulatedBox);

// One reading with its verdict, as the window's reader and the commands take
// it, on the simulated box that answers at once.
void BM_LineLinkReading(benchmark::State& state) {
  SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
  LineLink link(box);
  if (link.Open(BoxPort{"COM2"}) != OpenStatus::Ok) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  for (auto _ : state) {
    const BoxReading reading = link.Read();
    if (!reading.Answered()) state.SkipWithError("the box did not answer");
    benchmark::DoNotOptimize(reading);
  }
}
BENCHMARK(BM_LineLinkReading);

// One reading on a box whose status reaches the program every range(0) µs,
// as through a CH340: with the default settle that is what users of such
// chips pay per reading; at 0 the box is live and the cost must be as above.
// cpu_percent: the processor the whole process spends, of the wall time (the
// settle waits sleep, so at most 10 on the cached model); exact: 1 when
// every reading gave the box's values.
void BM_ReadSequenceCachedStatus(benchmark::State& state) {
  const auto reportUs = static_cast<std::uint32_t>(state.range(0));
  const std::array<int, 6> values{100, 200, 300, 400, 500, 600};
  SimulatedBoxDriver box(SimulatedBoxDriver::ConstantSignal(values));
  box.SetCachedStatusUs(reportUs);
  LineLink link(box);
  const std::uint32_t settle = DefaultSettleUs(SimulatedAdapter(reportUs));
  if (link.Open(BoxPort{.name = "COM2", .settleUs = settle}) != OpenStatus::Ok) {
    state.SkipWithError("the simulated port did not open");
    return;
  }
  bool exact = true;
  const double cpuBefore = ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const BoxReading reading = link.Read();
    exact = exact && reading.Answered() && reading.values.raw == values;
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
  state.counters["settle_us"] = settle;
  state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall.count();
  state.counters["exact"] = exact ? 1 : 0;
}
BENCHMARK(BM_ReadSequenceCachedStatus)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSequenceCachedStatus)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

}  // namespace
}  // namespace quarn

BENCHMARK_MAIN();
