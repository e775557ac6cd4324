#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <QPainter>

#include "components/analog_meter.h"
#include "components/canvas.h"
#include "components/fonts.h"

namespace {

// One meter paint at the overview's size, as a timer tick causes it.
void BM_AnalogMeterPaint185x129(benchmark::State& state) {
  quarn::AnalogMeter meter;
  meter.resize(185, 129);
  meter.SetMax(1024);
  meter.SetScale(QStringLiteral("-5;-4;-3;-2;-1;0;1;2;3;4;5"));
  int value = 0;
  for (auto _ : state) {
    meter.SetValue(value);
    value = (value + 37) % 1024;
    benchmark::DoNotOptimize(meter.Surface().constBits());
  }
}
BENCHMARK(BM_AnalogMeterPaint185x129);

std::vector<QPoint> Walk(int count) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> step(-6, 6);
  std::vector<QPoint> points{QPoint(300, 200)};
  for (int i = 1; i < count; ++i) {
    const QPoint p = points.back() + QPoint(step(rng), step(rng));
    points.push_back(QPoint(std::clamp(p.x(), 0, 618), std::clamp(p.y(), 0, 391)));
  }
  return points;
}

// 8190 short segments, as the XY trace draws them: the canvas's own lines
// against QPainter's aliased one-pixel lines on the same kind of image.
void BM_CanvasSegments(benchmark::State& state) {
  QImage image(619, 392, QImage::Format_RGB32);
  image.fill(Qt::white);
  quarn::Canvas canvas(&image);
  const std::vector<QPoint> points = Walk(8191);
  for (auto _ : state) {
    canvas.MoveTo(points[0].x(), points[0].y());
    for (std::size_t i = 1; i < points.size(); ++i) canvas.LineTo(points[i].x(), points[i].y());
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CanvasSegments);

void BM_QPainterSegments(benchmark::State& state) {
  QImage image(619, 392, QImage::Format_RGB32);
  image.fill(Qt::white);
  const std::vector<QPoint> points = Walk(8191);
  for (auto _ : state) {
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 1));
    p.drawPolyline(points.data(), int(points.size()));
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_QPainterSegments);

}  // namespace
