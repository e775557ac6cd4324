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
void ShowRecording(TShape& indicator, bool recording) {
  const TColor color = recording ? kTraceColor : clBtnFace;
  indicator.SetPenColor(color);
  indicator.SetBrushColor(color);
}

// Caption and range of one axis for terminal t; the upper bound first, as
// the chart repaints on each write.
template <typename SetCaption, typename SetMax, typename SetMin>
void SetAxis(TDiagram& chart, int t, SetCaption setCaption, SetMax setMax, SetMin setMin) {
  (chart.*setCaption)(XyAxisCaption(t));
  if (const Terminal* terminal = TerminalByNumber(t)) {
    (chart.*setMax)(terminal->rangeMax);
    (chart.*setMin)(terminal->rangeMin);
  }
  chart.Invalidate();
}

}  // namespace

TXyPage::TXyPage(LinkReader& link, QWidget* parent) : QWidget(parent), link_(link) {
  SetPageBackground(this);
  Build();
  // It runs from creation to the end, on every page.
  ui_.xytimer = new QTimer(this);
  ui_.xytimer->setInterval(kXyTimerMs);
  ui_.xytimer->start();

  connect(ui_.xytimer, &QTimer::timeout, this, &TXyPage::xytimerTimer);
  connect(ui_.Button2, &QPushButton::clicked, this, &TXyPage::Button2Click);
  connect(ui_.SpeedButton3, &QToolButton::clicked, this, &TXyPage::SpeedButton3Click);
  connect(ui_.CHX, &QSlider::valueChanged, this, &TXyPage::CHXChange);
  connect(ui_.CHY, &QSlider::valueChanged, this, &TXyPage::CHYChange);
  connect(ui_.XYTIME, &QSlider::valueChanged, this, &TXyPage::XYTIMEChange);
  ui_.xydiagram->OnPainted = [this](ChartCore&) { xydiagramPainted(); };
  saveActions_ = new ChartSaveActions(
      ui_.xydiagram, QStringLiteral("XY"), [this] { return ExportText(); },
      [this] { return ChartPicture(); });
  client_ = link_.AddClient([this](const LinkReading& reading) { xytimerTick(reading); });
}

void TXyPage::Create() {
  XyStore_ = std::make_unique<XyRecord[]>(kXyStoreRecords);
  XyStoreCount_ = 0;
  ui_.xytimer->setInterval(kXyTimerMs);
}

void TXyPage::Destroy() {
  // Nothing may reach the store once it is gone.
  StopTimer();
  ui_.xydiagram->OnPainted = nullptr;
  XyStore_.reset();
}

void TXyPage::StopTimer() {
  ui_.xytimer->stop();
}

void TXyPage::CHXChange() {
  SetAxis(*ui_.xydiagram, ui_.CHX->value(), &TDiagram::SetCaptionX, &TDiagram::SetXmax,
          &TDiagram::SetXmin);
  CursorX_ = -1.0;
}

void TXyPage::CHYChange() {
  SetAxis(*ui_.xydiagram, ui_.CHY->value(), &TDiagram::SetCaptionY, &TDiagram::SetYmax,
          &TDiagram::SetYmin);
  CursorX_ = -1.0;
}

void TXyPage::XYTIMEChange() {
  ui_.xytimer->setInterval(XyTimerIntervalMs(ui_.XYTIME->value()));
}

void TXyPage::Button2Click() {
  if (ui_.Button2->text() == kStartCaption) {
    XyStoreCount_ = 0;
    ui_.xydiagram->Invalidate();
    CursorX_ = -1.0;
    ui_.xygauge->setMaximum(kXyGaugeMax);
    ui_.xygauge->setValue(XyStoreCount_);
    ui_.Button2->setText(kStopCaption);
    ShowRecording(*ui_.Shape8, true);
  } else {
    ui_.Button2->setText(kStartCaption);
    ShowRecording(*ui_.Shape8, false);
  }
}

void TXyPage::xytimerTimer() {
  link_.Request(client_);
}

void TXyPage::xytimerTick(const LinkReading& reading) {
  // No values, no move: the cursor stays where the box last was seen.
  if (!reading.HasValues() || !XyStore_) return;
  const int tx = ui_.CHX->value();
  const int ty = ui_.CHY->value();
  const int x = reading.values.Terminal(tx);
  const int y = reading.values.Terminal(ty);

  // Taking the canvas carries out a pending paint first: before the pen goes
  // to XOR, and before the cursor state is read, since that paint wipes the
  // cursor.
  Canvas& canvas = ui_.xydiagram->GetCanvas();
  canvas.Pen.Mode = pmXor;
  if (CursorX_ >= 0) ui_.xydiagram->PlotPoint(RawToVolts(tx, CursorX_), RawToVolts(ty, CursorY_));

  if ((x != CursorX_ || y != CursorY_) && ui_.Button2->text() == kStopCaption) {
    XyRecord& point = XyStore_[static_cast<std::size_t>(XyStoreCount_)];
    Slot(point, tx) = x;
    Slot(point, ty) = y;
    if (XyStoreCount_ > 0) {
      // The previous point as the terminals selected now read it.
      const XyRecord& previous = XyStore_[static_cast<std::size_t>(XyStoreCount_ - 1)];
      ui_.xydiagram->SetColorLine(kTraceColor);
      canvas.Pen.Mode = pmCopy;
      ui_.xydiagram->PlotLine(RawToVolts(tx, Slot(previous, tx)),
                              RawToVolts(ty, Slot(previous, ty)), RawToVolts(tx, x),
                              RawToVolts(ty, y));
      canvas.Pen.Mode = pmXor;
    }
    if (XyStoreCount_ < kXyCapacity - 1) {
      ui_.xygauge->setValue(XyStoreCount_);
      ++XyStoreCount_;
    } else {
      // Full: the point just stored stays uncounted.
      Button2Click();
    }
  }

  ui_.xydiagram->PlotPoint(RawToVolts(tx, x), RawToVolts(ty, y));
  CursorX_ = x;
  CursorY_ = y;
  canvas.Pen.Mode = pmCopy;
  ui_.xydiagram->update();
}

void TXyPage::xydiagramPainted() {
  const int tx = ui_.CHX->value();
  const int ty = ui_.CHY->value();
  const auto volts = [](int terminal, std::int32_t raw) {
    return RawToVolts(terminal, std::min(raw, kMaxRaw));
  };
  ui_.xydiagram->SetColorLine(kTraceColor);
  for (int i = 1; i < XyStoreCount_; ++i) {
    const XyRecord& from = XyStore_[static_cast<std::size_t>(i - 1)];
    const XyRecord& to = XyStore_[static_cast<std::size_t>(i)];
    ui_.xydiagram->PlotLine(volts(tx, Slot(from, tx)), volts(ty, Slot(from, ty)),
                            volts(tx, Slot(to, tx)), volts(ty, Slot(to, ty)));
  }
  // The paint has wiped the cursor.
  CursorX_ = -1.0;
}

void TXyPage::SpeedButton3Click() {
  QGuiApplication::clipboard()->setText(ExportText());
}

QString TXyPage::ExportText() const {
  return XyExportText({XyStore_.get(), XyStore_ ? static_cast<std::size_t>(kXyStoreRecords) : 0},
                      XyStoreCount_, ui_.CHX->value(), ui_.CHY->value());
}

QImage TXyPage::ChartPicture() {
  // A pending paint is what the next blit would show, and it wipes the cursor.
  ui_.xydiagram->FlushPaint();
  if (CursorX_ < 0) return ui_.xydiagram->Surface().copy();
  // The cursor is XOR-drawn: once more and it is gone for the copy, a third
  // time and it is back, every pixel as before.
  const int tx = ui_.CHX->value();
  const int ty = ui_.CHY->value();
  Canvas& canvas = ui_.xydiagram->GetCanvas();
  canvas.Pen.Mode = pmXor;
  ui_.xydiagram->PlotPoint(RawToVolts(tx, CursorX_), RawToVolts(ty, CursorY_));
  QImage picture = ui_.xydiagram->Surface().copy();
  ui_.xydiagram->PlotPoint(RawToVolts(tx, CursorX_), RawToVolts(ty, CursorY_));
  canvas.Pen.Mode = pmCopy;
  return picture;
}

}  // namespace quarn
