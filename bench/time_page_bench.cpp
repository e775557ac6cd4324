// The time recorder's hot paths: one sampling tick, the export of a full
// store and a full repaint of a full store.
#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/overview/overview_page.h"
#include "app/time_recorder/time_export.h"
#include "app/time_recorder/time_page.h"
#include "app/time_recorder/time_store.h"
#include "app/window/form1.h"
#include "app/xy_recorder/xy_page.h"
#include "components/chart.h"
#include "device/line_link.h"
#include "device/simulated_box.h"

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

// The window on the simulated box, its time page in front, a 24-hour run
// started with every terminal shown.
class Page {
 public:
  Page() {
    box_.SetConversionMs(0);
    form_ = std::make_unique<TForm1>(dir_.filePath(QStringLiteral("QUARN610.INI")),
                                     std::make_unique<LineLink>(box_), LinkMode::Inline);
    form_->show();
    form_->TabSheet3()->ui().xytimer->stop();
    form_->PageControl1()->setCurrentWidget(form_->TabSheet2());
    form_->TabSheet2()->ui().timeyt->setCurrentIndex(22);
    form_->TabSheet2()->timeytChange();
    form_->TabSheet2()->ui().YTBUTTON->click();
    form_->TabSheet2()->ui().yttimer->stop();  // ticks come from the benchmark
    form_->TabSheet2()->ui().ytdiagram->FlushPaint();
  }
  ~Page() { form_.reset(); }
  TForm1& form() { return *form_; }
  std::uint64_t LineCalls() const { return box_.CallCount(); }

 private:
  QTemporaryDir dir_;
  SimulatedBoxDriver box_{SimulatedBoxDriver::DemoSignal()};
  std::unique_ptr<TForm1> form_;
};

void BM_SamplingTick(benchmark::State& state) {
  Page page;
  TForm1& form = page.form();
  if (!form.Link().PortIsOpen()) state.SkipWithError("the simulated box did not open");
  form.TabSheet2()->yttimerTimer();  // sample 0 starts the run clock
  const std::uint64_t calls = page.LineCalls();
  for (auto _ : state) {
    // Always the second sample: seven read cycles, six segments.
    form.TabSheet2()->SetTimeStoreCount(1);
    form.TabSheet2()->yttimerTimer();
  }
  if (form.TabSheet2()->TimeStoreCount() != 2)
    state.SkipWithError("the tick did not keep its sample");
  state.counters["line calls"] =
      benchmark::Counter(double(page.LineCalls() - calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SamplingTick)->Unit(benchmark::kMicrosecond);

void BM_RepaintFullStore(benchmark::State& state) {
  Page page;
  TForm1& form = page.form();
  const std::vector<TimeRecord> store = FullStore();
  std::copy(store.begin(), store.end(), form.TabSheet2()->TimeStore());
  form.TabSheet2()->SetTimeStoreCount(kTimeStoreRecords);
  for (auto _ : state) form.TabSheet2()->ui().ytdiagram->Paint();
  state.counters["segments"] = 6.0 * (kTimeStoreRecords - 1);
}
BENCHMARK(BM_RepaintFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarn
