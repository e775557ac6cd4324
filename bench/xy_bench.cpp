#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "chart.h"
#include "form1.h"
#include "port.h"
#include "simulated_box.h"
#include "stores.h"
#include "xy_export.h"

namespace {

// One recording tick on the simulated box: seven read cycles, the cursor
// erased and drawn again, one lime segment. The readings swap every tick so
// that every tick records.
void BM_XyTickRecording(benchmark::State& state) {
  int phase = 0;
  quarn::SimulatedBoxDriver box([&phase](int terminal, std::uint32_t) {
    return terminal == 2 ? 300 + 400 * phase : 700 - 400 * phase;
  });
  quarn::SetLineDriver(&box);
  quarn::OpenPort("COM2:9600,N,8,1");
  quarn::SetBreak(true);
  QTemporaryDir dir;
  quarn::TForm1 form(dir.filePath("QUARN610.INI"));
  form.xytimer->stop();
  form.Timer1->stop();
  form.xydiagram->resize(619, 392);
  form.xydiagram->Invalidate();
  form.Button2->click();
  for (auto _ : state) {
    phase ^= 1;
    form.xytimerTimer();
    if (form.XyStoreCount >= quarn::kXyCapacity - 2) {
      state.PauseTiming();
      form.Button2->click();
      form.Button2->click();
      state.ResumeTiming();
    }
  }
  state.counters["driver calls/tick"] =
      benchmark::Counter(static_cast<double>(box.CallCount()), benchmark::Counter::kAvgIterations);
  quarn::SetLineDriver(nullptr);
}
BENCHMARK(BM_XyTickRecording)->Unit(benchmark::kMicrosecond);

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
