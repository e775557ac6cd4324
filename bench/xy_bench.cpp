#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/overview/overview_page.h"
#include "app/time_recorder/time_page.h"
#include "app/window/form1.h"
#include "app/xy_recorder/xy_export.h"
#include "app/xy_recorder/xy_page.h"
#include "app/xy_recorder/xy_store.h"
#include "components/chart.h"
#include "device/line_link.h"
#include "device/simulated_box.h"

namespace {

// One recording tick on the simulated box: seven read cycles, the cursor
// erased and drawn again, one lime segment. The readings swap every tick so
// that every tick records.
void BM_XyTickRecording(benchmark::State& state) {
  int phase = 0;
  quarn::SimulatedBoxDriver box([&phase](int terminal, std::uint32_t) {
    return terminal == 2 ? 300 + 400 * phase : 700 - 400 * phase;
  });
  auto link = std::make_unique<quarn::LineLink>(box);
  link->Open("COM2:9600,N,8,1");
  link->PutLinesAtRest();
  QTemporaryDir dir;
  quarn::TForm1 form(dir.filePath("QUARN610.INI"), std::move(link), quarn::LinkMode::Inline);
  form.TabSheet3()->ui().xytimer->stop();
  form.TabSheet1()->ui().Timer1->stop();
  form.TabSheet3()->ui().xydiagram->resize(619, 392);
  form.TabSheet3()->ui().xydiagram->Invalidate();
  form.TabSheet3()->ui().Button2->click();
  for (auto _ : state) {
    phase ^= 1;
    form.TabSheet3()->xytimerTimer();
    if (form.TabSheet3()->XyStoreCount() >= quarn::kXyCapacity - 2) {
      state.PauseTiming();
      form.TabSheet3()->ui().Button2->click();
      form.TabSheet3()->ui().Button2->click();
      state.ResumeTiming();
    }
  }
  state.counters["driver calls/tick"] =
      benchmark::Counter(static_cast<double>(box.CallCount()), benchmark::Counter::kAvgIterations);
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
