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
#include "app/window/main_window.h"
#include "app/xy_recorder/xy_page.h"
#include "components/chart.h"
#include "device/port.h"
#include "device/simulated_box.h"

namespace quarn {
namespace {

std::vector<TimeSample> FullStore() {
  std::vector<TimeSample> store(kTimeStoreRecords);
  for (int k = 0; k < kTimeStoreRecords; ++k) {
    TimeSample& r = store[k];
    for (int i = 1; i <= 6; ++i) r[i] = (k * 7 + i * 131) % 1024;
    r[7] = k * 57600 + k % 7;  // a 24-hour run with a little jitter
  }
  return store;
}

void BM_ExportFullStore(benchmark::State& state) {
  const std::vector<TimeSample> store = FullStore();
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
    window_ = std::make_unique<MainWindow>(dir_.filePath(QStringLiteral("QUARN610.INI")),
                                           LinkMode::Inline);
    window_->show();
    window_->xyPage()->ui().sampleTimer->stop();
    window_->tabs()->setCurrentWidget(window_->timePage());
    window_->timePage()->ui().durationBox->setCurrentIndex(22);
    window_->timePage()->DurationChanged();
    window_->timePage()->ui().startButton->click();
    window_->timePage()->ui().sampleTimer->stop();  // ticks come from the benchmark
    window_->timePage()->ui().chart->FlushPaint();
  }
  ~Page() { window_.reset(); }
  MainWindow& window() { return *window_; }
  std::uint64_t LineCalls() const { return box_.CallCount(); }

 private:
  QTemporaryDir dir_;
  SimulatedBoxDriver box_{SimulatedBoxDriver::DemoSignal()};
  ScopedLineDriver link_{&box_};
  std::unique_ptr<MainWindow> window_;
};

void BM_SamplingTick(benchmark::State& state) {
  Page page;
  MainWindow& window = page.window();
  if (!PortIsOpen()) state.SkipWithError("the simulated box did not open");
  window.timePage()->RequestReading();  // sample 0 starts the run clock
  const std::uint64_t calls = page.LineCalls();
  for (auto _ : state) {
    // Always the second sample: seven read cycles, six segments.
    window.timePage()->SetStoreCount(1);
    window.timePage()->RequestReading();
  }
  if (window.timePage()->StoreCount() != 2) state.SkipWithError("the tick did not keep its sample");
  state.counters["line calls"] =
      benchmark::Counter(double(page.LineCalls() - calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SamplingTick)->Unit(benchmark::kMicrosecond);

void BM_RepaintFullStore(benchmark::State& state) {
  Page page;
  MainWindow& window = page.window();
  const std::vector<TimeSample> store = FullStore();
  std::copy(store.begin(), store.end(), window.timePage()->Store());
  window.timePage()->SetStoreCount(kTimeStoreRecords);
  for (auto _ : state) window.timePage()->ui().chart->Paint();
  state.counters["segments"] = 6.0 * (kTimeStoreRecords - 1);
}
BENCHMARK(BM_RepaintFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quarn
