#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>
#include <QLine>
#include <QPainter>

#include "components/chart.h"
#include "components/fonts.h"

namespace {

using quarn::ChartCore;

constexpr int kTimeSamples = 1500;
constexpr int kTimeCurves = 6;
constexpr int kXySegments = 8190;

// Six curves over 10 s on the time chart's common -10..10 scale.
std::vector<std::vector<double>> TimeCurves() {
  std::vector<std::vector<double>> curves(kTimeCurves, std::vector<double>(kTimeSamples));
  for (int c = 0; c < kTimeCurves; ++c)
    for (int k = 0; k < kTimeSamples; ++k)
      curves[c][k] = (9.0 - c) * std::sin(0.013 * (c + 1) * k + c);
  return curves;
}

// The XY trace of two sines 90 degrees apart, as the simulated box gives it.
std::vector<QPointF> XyTrace() {
  std::vector<QPointF> points;
  for (int k = 0; k <= kXySegments; ++k) {
    const double a = 2 * std::numbers::pi * k / 97.0;
    const double r = 4.8 - 0.0004 * k;
    points.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  return points;
}

void SetUpLikeTheWindow(ChartCore& chart, double xmin, double xmax, double ymin, double ymax) {
  chart.resize(619, 392);
  chart.SetBackgroundColor(quarn::clNavy);
  chart.SetTextColor(quarn::clSilver);
  chart.SetXmin(xmin);
  chart.SetXmax(xmax);
  chart.SetYmin(ymin);
  chart.SetYmax(ymax);
}

// A full paint of the time chart whose OnPainted redraws a complete run.
void BM_TimeChartPaint1500x6(benchmark::State& state) {
  const auto curves = TimeCurves();
  quarn::TimeChart chart;
  SetUpLikeTheWindow(chart, 0, 10, -10, 10);
  const quarn::TColor colours[] = {quarn::clAqua,  quarn::clYellow, quarn::clWhite,
                                   quarn::clWhite, quarn::clYellow, quarn::clAqua};
  chart.OnPainted = [&](ChartCore& c) {
    for (int k = 1; k < kTimeSamples; ++k)
      for (int i = 0; i < kTimeCurves; ++i) {
        c.SetLineColor(colours[i]);
        c.PlotLine((k - 1) / 150.0, curves[i][k - 1], k / 150.0, curves[i][k]);
      }
  };
  for (auto _ : state) {
    chart.Paint();
    benchmark::DoNotOptimize(chart.Surface().constBits());
  }
}
BENCHMARK(BM_TimeChartPaint1500x6)->Unit(benchmark::kMicrosecond);

// Background, grid and labels alone: what a full paint costs besides the curves.
void BM_TimeChartPaintAxesOnly(benchmark::State& state) {
  quarn::TimeChart chart;
  SetUpLikeTheWindow(chart, 0, 10, -10, 10);
  for (auto _ : state) {
    chart.Paint();
    benchmark::DoNotOptimize(chart.Surface().constBits());
  }
}
BENCHMARK(BM_TimeChartPaintAxesOnly)->Unit(benchmark::kMicrosecond);

// The same segments drawn by QPainter, aliased with a one-pixel pen, on the
// same picture (mapping done beforehand; no background, no axes).
void BM_TimeChartQPainterSegments(benchmark::State& state) {
  const auto curves = TimeCurves();
  quarn::TimeChart chart;
  SetUpLikeTheWindow(chart, 0, 10, -10, 10);
  std::vector<std::vector<QLine>> lines(kTimeCurves);
  for (int i = 0; i < kTimeCurves; ++i)
    for (int k = 1; k < kTimeSamples; ++k)
      lines[i].emplace_back(chart.MapX((k - 1) / 150.0), chart.MapY(curves[i][k - 1]),
                            chart.MapX(k / 150.0), chart.MapY(curves[i][k]));
  QImage& image = const_cast<QImage&>(chart.Surface());
  const QColor colours[] = {Qt::cyan, Qt::yellow, Qt::white, Qt::white, Qt::yellow, Qt::cyan};
  for (auto _ : state) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < kTimeCurves; ++i) {
      p.setPen(QPen(colours[i], 1));
      p.drawLines(lines[i].data(), int(lines[i].size()));
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_TimeChartQPainterSegments)->Unit(benchmark::kMicrosecond);

// A full paint of the XY chart whose OnPainted redraws a full trace.
void BM_XyChartPaint8190(benchmark::State& state) {
  const auto trace = XyTrace();
  quarn::XyChart chart;
  SetUpLikeTheWindow(chart, -5, 5, -5, 5);
  chart.OnPainted = [&](ChartCore& c) {
    for (std::size_t i = 1; i < trace.size(); ++i) {
      c.SetLineColor(quarn::clGreen);
      c.PlotLine(trace[i - 1].x(), trace[i - 1].y(), trace[i].x(), trace[i].y());
    }
  };
  for (auto _ : state) {
    chart.Paint();
    benchmark::DoNotOptimize(chart.Surface().constBits());
  }
}
BENCHMARK(BM_XyChartPaint8190)->Unit(benchmark::kMicrosecond);

void BM_XyChartQPainterSegments(benchmark::State& state) {
  const auto trace = XyTrace();
  quarn::XyChart chart;
  SetUpLikeTheWindow(chart, -5, 5, -5, 5);
  std::vector<QLine> lines;
  for (std::size_t i = 1; i < trace.size(); ++i)
    lines.emplace_back(chart.MapX(trace[i - 1].x()), chart.MapY(trace[i - 1].y()),
                       chart.MapX(trace[i].x()), chart.MapY(trace[i].y()));
  QImage& image = const_cast<QImage&>(chart.Surface());
  for (auto _ : state) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 128, 0), 1));
    p.drawLines(lines.data(), int(lines.size()));
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_XyChartQPainterSegments)->Unit(benchmark::kMicrosecond);

// One move of the XY page's cursor: erase the old marker and draw the new one
// in XOR, on a shown chart.
void BM_XorCursorMove(benchmark::State& state) {
  quarn::XyChart chart;
  SetUpLikeTheWindow(chart, -5, 5, -5, 5);
  chart.SetMarkerColor(0x80FFFF);
  chart.show();
  chart.Paint();
  double x = 0;
  for (auto _ : state) {
    quarn::Canvas& canvas = chart.GetCanvas();
    canvas.Pen.Mode = quarn::pmXor;
    chart.PlotPoint(x, 1.0);
    x = x > 4 ? -4 : x + 0.01;
    chart.PlotPoint(x, 1.0);
    canvas.Pen.Mode = quarn::pmCopy;
    benchmark::DoNotOptimize(chart.Surface().constBits());
  }
}
BENCHMARK(BM_XorCursorMove);

}  // namespace
