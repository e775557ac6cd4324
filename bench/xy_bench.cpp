#include <vector>

#include <benchmark/benchmark.h>

#include "stores.h"
#include "xy_export.h"

namespace {

// The export of a full recording: 8190 points.
void BM_XyExportFull(benchmark::State& state) {
  std::vector<quarn::XyRecord> store(quarn::kXyStoreRecords);
  for (int i = 0; i < quarn::kXyCapacity; ++i) {
    auto& record = store[static_cast<std::size_t>(i)];
    record[2] = (i * 7) % 1024;
    record[7] = 1023 - (i * 3) % 1024;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarn::XyExportText(store, quarn::kXyCapacity - 1, 2, 7));
  }
}
BENCHMARK(BM_XyExportFull)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
