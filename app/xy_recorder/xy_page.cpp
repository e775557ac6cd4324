// The XY recorder page: a live XOR cursor, a trace recorded between Start and
// Stop, redrawn on every paint of the chart, and its copy as text.

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "app/link/link_reader.h"
#include "app/shared/chart_export.h"
#include "app/shared/page_controls.h"
#include "app/xy_recorder/xy_axis_and_speed.h"
#include "app/xy_recorder/xy_export.h"
#include "app/xy_recorder/xy_page.h"
#include "components/chart.h"
#include "components/shape.h"
#include "device/terminals.h"

namespace quarn {

namespace {

constexpr int kXyTimerMs = 100;
constexpr TColor kTraceColor = 0x00FF00;  // lime
constexpr std::int32_t kMaxRaw = 1023;

// The slots are indexed by terminal number; the track bars keep it at 2..7.
std::int32_t& Slot(XyRecord& record, int terminal) {
  return record[static_cast<std::size_t>(terminal)];
}
std::int32_t Slot(const XyRecord& record, int terminal) {
  return record[static_cast<std::size_t>(terminal)];
}

// The bar left of Start/Stop shows in the trace colour while a recording
// runs, so a running recording is seen without reading the caption.
void ShowRecording(Shape& indicator, bool recording) {
  const TColor color = recording ? kTraceColor : clBtnFace;
  indicator.SetPenColor(color);
  indicator.SetBrushColor(color);
}

// Caption and range of one axis for terminal t; the upper bound first, as
// the chart repaints on each write.
template <typename SetCaption, typename SetMax, typename SetMin>
void SetAxis(XyChart& chart, int t, SetCaption setCaption, SetMax setMax, SetMin setMin) {
  (chart.*setCaption)(XyAxisCaption(t));
  if (const Terminal* terminal = TerminalByNumber(t)) {
    (chart.*setMax)(terminal->rangeMax);
    (chart.*setMin)(terminal->rangeMin);
  }
  chart.Invalidate();
}

}  // namespace

XyPage::XyPage(LinkReader& link, QWidget* parent) : QWidget(parent), link_(link) {
  SetPageBackground(this);
  Build();
  // It runs from creation to the end, on every page.
  ui_.sampleTimer = new QTimer(this);
  ui_.sampleTimer->setInterval(kXyTimerMs);
  ui_.sampleTimer->start();

  connect(ui_.sampleTimer, &QTimer::timeout, this, &XyPage::RequestReading);
  connect(ui_.startButton, &QPushButton::clicked, this, &XyPage::StartStopClick);
  connect(ui_.copyButton, &QToolButton::clicked, this, &XyPage::CopyClick);
  connect(ui_.xChannel, &QSlider::valueChanged, this, &XyPage::XChannelChanged);
  connect(ui_.yChannel, &QSlider::valueChanged, this, &XyPage::YChannelChanged);
  connect(ui_.speedSlider, &QSlider::valueChanged, this, &XyPage::SpeedChanged);
  ui_.chart->OnPainted = [this](ChartCore&) { RedrawRecording(); };
  saveActions_ = new ChartSaveActions(
      ui_.chart, QStringLiteral("XY"), [this] { return ExportText(); },
      [this] { return ChartPicture(); });
  client_ = link_.AddClient([this](const LinkReading& reading) { TakeReading(reading); });
}

void XyPage::AllocateStore() {
  store_ = std::make_unique<XyRecord[]>(kXyStoreRecords);
  storeCount_ = 0;
  ui_.sampleTimer->setInterval(kXyTimerMs);
}

void XyPage::FreeStore() {
  // Nothing may reach the store once it is gone.
  StopTimer();
  ui_.chart->OnPainted = nullptr;
  store_.reset();
}

void XyPage::StopTimer() {
  ui_.sampleTimer->stop();
}

void XyPage::XChannelChanged() {
  SetAxis(*ui_.chart, ui_.xChannel->value(), &XyChart::SetCaptionX, &XyChart::SetXmax,
          &XyChart::SetXmin);
  cursorX_ = -1.0;
}

void XyPage::YChannelChanged() {
  SetAxis(*ui_.chart, ui_.yChannel->value(), &XyChart::SetCaptionY, &XyChart::SetYmax,
          &XyChart::SetYmin);
  cursorX_ = -1.0;
}

void XyPage::SpeedChanged() {
  ui_.sampleTimer->setInterval(XyTimerIntervalMs(ui_.speedSlider->value()));
}

void XyPage::StartStopClick() {
  if (ui_.startButton->text() == kStartCaption) {
    storeCount_ = 0;
    ui_.chart->Invalidate();
    cursorX_ = -1.0;
    ui_.storeGauge->setMaximum(kXyGaugeMax);
    ui_.storeGauge->setValue(storeCount_);
    ui_.startButton->setText(kStopCaption);
    ShowRecording(*ui_.recordingIndicator, true);
  } else {
    ui_.startButton->setText(kStartCaption);
    ShowRecording(*ui_.recordingIndicator, false);
  }
}

void XyPage::RequestReading() {
  link_.Request(client_);
}

void XyPage::TakeReading(const LinkReading& reading) {
  // No values, no move: the cursor stays where the box last was seen.
  if (!reading.HasValues() || !store_) return;
  const int tx = ui_.xChannel->value();
  const int ty = ui_.yChannel->value();
  const int x = reading.values.Terminal(tx);
  const int y = reading.values.Terminal(ty);

  // Taking the canvas carries out a pending paint first: before the pen goes
  // to XOR, and before the cursor state is read, since that paint wipes the
  // cursor.
  Canvas& canvas = ui_.chart->GetCanvas();
  canvas.Pen.Mode = pmXor;
  if (cursorX_ >= 0) ui_.chart->PlotPoint(RawToVolts(tx, cursorX_), RawToVolts(ty, cursorY_));

  if ((x != cursorX_ || y != cursorY_) && ui_.startButton->text() == kStopCaption) {
    XyRecord& point = store_[static_cast<std::size_t>(storeCount_)];
    Slot(point, tx) = x;
    Slot(point, ty) = y;
    if (storeCount_ > 0) {
      // The previous point as the terminals selected now read it.
      const XyRecord& previous = store_[static_cast<std::size_t>(storeCount_ - 1)];
      ui_.chart->SetLineColor(kTraceColor);
      canvas.Pen.Mode = pmCopy;
      ui_.chart->PlotLine(RawToVolts(tx, Slot(previous, tx)), RawToVolts(ty, Slot(previous, ty)),
                          RawToVolts(tx, x), RawToVolts(ty, y));
      canvas.Pen.Mode = pmXor;
    }
    if (storeCount_ < kXyCapacity - 1) {
      ui_.storeGauge->setValue(storeCount_);
      ++storeCount_;
    } else {
      // Full: the point just stored stays uncounted.
      StartStopClick();
    }
  }

  ui_.chart->PlotPoint(RawToVolts(tx, x), RawToVolts(ty, y));
  cursorX_ = x;
  cursorY_ = y;
  canvas.Pen.Mode = pmCopy;
  ui_.chart->update();
}

void XyPage::RedrawRecording() {
  const int tx = ui_.xChannel->value();
  const int ty = ui_.yChannel->value();
  const auto volts = [](int terminal, std::int32_t raw) {
    return RawToVolts(terminal, std::min(raw, kMaxRaw));
  };
  ui_.chart->SetLineColor(kTraceColor);
  for (int i = 1; i < storeCount_; ++i) {
    const XyRecord& from = store_[static_cast<std::size_t>(i - 1)];
    const XyRecord& to = store_[static_cast<std::size_t>(i)];
    ui_.chart->PlotLine(volts(tx, Slot(from, tx)), volts(ty, Slot(from, ty)),
                        volts(tx, Slot(to, tx)), volts(ty, Slot(to, ty)));
  }
  // The paint has wiped the cursor.
  cursorX_ = -1.0;
}

void XyPage::CopyClick() {
  QGuiApplication::clipboard()->setText(ExportText());
}

QString XyPage::ExportText() const {
  return XyExportText({store_.get(), store_ ? static_cast<std::size_t>(kXyStoreRecords) : 0},
                      storeCount_, ui_.xChannel->value(), ui_.yChannel->value());
}

QImage XyPage::ChartPicture() {
  // A pending paint is what the next blit would show, and it wipes the cursor.
  ui_.chart->FlushPaint();
  if (cursorX_ < 0) return ui_.chart->Surface().copy();
  // The cursor is XOR-drawn: once more and it is gone for the copy, a third
  // time and it is back, every pixel as before.
  const int tx = ui_.xChannel->value();
  const int ty = ui_.yChannel->value();
  Canvas& canvas = ui_.chart->GetCanvas();
  canvas.Pen.Mode = pmXor;
  ui_.chart->PlotPoint(RawToVolts(tx, cursorX_), RawToVolts(ty, cursorY_));
  QImage picture = ui_.chart->Surface().copy();
  ui_.chart->PlotPoint(RawToVolts(tx, cursorX_), RawToVolts(ty, cursorY_));
  canvas.Pen.Mode = pmCopy;
  return picture;
}

}  // namespace quarn
