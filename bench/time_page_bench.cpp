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

#include "chart.h"
#include "form1.h"
#include "port.h"
#include "simulated_box.h"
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

// The window on the simulated box, its time page in front, a 24-hour run
// started with every terminal shown.
class Page {
 public:
  Page() {
    box_.SetConversionMs(0);
    SetLineDriver(&box_);
    form_ = std::make_unique<TForm1>(dir_.filePath(QStringLiteral("QUARN610.INI")));
    form_->show();
    form_->xytimer->stop();
    form_->PageControl1->setCurrentWidget(form_->TabSheet2);
    form_->timeyt->setCurrentIndex(22);
    form_->timeytChange();
    form_->YTBUTTON->click();
    form_->yttimer->stop();  // ticks come from the benchmark
    form_->ytdiagram->FlushPaint();
  }
  ~Page() {
    form_.reset();
    ClosePort();
    SetLineDriver(nullptr);
  }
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
  if (!PortIsOpen()) state.SkipWithError("the simulated box did not open");
  form.yttimerTimer();  // sample 0 starts the run clock
  const std::uint64_t calls = page.LineCalls();
  for (auto _ : state) {
    // Always the second sample: seven read cycles, six segments.
    form.TimeStoreCount = 1;
    form.yttimerTimer();
  }
  if (form.TimeStoreCount != 2) state.SkipWithError("the tick did not keep its sample");
  state.counters["line calls"] =
      benchmark::Counter(double(page.LineCalls() - calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SamplingTick)->Unit(benchmark::kMicrosecond);

void BM_RepaintFullStore(benchmark::State& state) {
  Page page;
  TForm1& form = page.form();
  const std::vector<TimeRecord> store = FullStore();
  std::copy(store.begin(), store.end(), form.TimeStore.get());
  form.TimeStoreCount = kTimeStoreRecords;
  for (auto _ : state) form.ytdiagram->Paint();
  state.counters["segments"] = 6.0 * (kTimeStoreRecords - 1);
}
BENCHMARK(BM_RepaintFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarn
