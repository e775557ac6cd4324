// One zoom or pan frame of the recording viewer: the chart repainted over a
// new span, for a recording of 1,500 samples and for a day at 20 ms (4.32
// million), in the same window size. The frame should cost about the same.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <fstream>
#include <string>

#include "app/viewer/viewer_chart.h"
#include "app/viewer/viewer_window.h"
#include "recordings/record_lines.h"

namespace quarn {
namespace {

// A recording of `lines` samples at 20 ms in record's CSV, written once.
QString RecordingOf(std::uint64_t lines) {
  const QString path =
      QDir::temp().filePath(QStringLiteral("quarn_viewer_bench_%1.csv").arg(lines));
  if (QFile::exists(path)) return path;
  std::ofstream out(path.toStdString(), std::ios::binary);
  std::string text = RecordHeader(RecordFormat::Csv);
  for (std::uint64_t i = 0; i < lines; ++i) {
    std::int16_t values[6];
    for (int c = 0; c < 6; ++c) {
      values[c] =
          static_cast<std::int16_t>(400 * std::sin(static_cast<double>(i) / (30.0 + 7 * c)));
    }
    AppendRecordLine(text, RecordFormat::Csv, i * 20, values);
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
  return path;
}

void BM_ViewerFrame(benchmark::State& state) {
  ViewerWindow window;
  window.resize(800, 560);
  window.show();
  window.Open(RecordingOf(static_cast<std::uint64_t>(state.range(0))));
  while (window.Loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QCoreApplication::sendPostedEvents();
  const ViewSpan whole = window.View();
  // Alternately the middle half and a span a tenth further on: a pan of
  // the zoomed view.
  const ViewSpan a{whole.from + whole.Width() / 4, whole.to - whole.Width() / 4};
  const ViewSpan b{a.from + a.Width() / 10, a.to + a.Width() / 10};
  bool flip = false;
  for (auto _ : state) {
    window.SetView((flip = !flip) ? a : b);
    window.ui().chart->FlushPaint();
  }
}
BENCHMARK(BM_ViewerFrame)->Arg(1500)->Arg(4'320'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarn
