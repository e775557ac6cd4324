// The time recorder's hot paths: one sampling tick, the export of a full
// store and a full repaint of a full store.
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>

#include "stores.h"
#include "time_export.h"

namespace quarn {
namespace {

std::vector<TimeRecord> FullStore() {
  std::vector<TimeRecord> store(kTimeStoreRecords);
  for (int k = 0; k < kTimeStoreRecords; ++k) {
    TimeRecord& r = store[k];
    for (int i = 1; i <= 6; ++i) r[i] = (k * 7 + i * 131) % 1024;
    r[7] = k * 57600 + k % 7;  // a 24-hour run with a little jitter
  }
  return store;
}

void BM_ExportFullStore(benchmark::State& state) {
  const std::vector<TimeRecord> store = FullStore();
  const QLocale locale(QLocale::German, QLocale::Germany);
  for (auto _ : state) {
    QString text = TimeExportText(store, kTimeStoreRecords, locale);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ExportFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarn

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
