// The XY recorder page: a live XOR cursor, a trace recorded between Start and
// Stop, redrawn on every paint of the chart, and its copy as text.

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "chart.h"
#include "form1.h"
#include "read_cycle.h"
#include "shape.h"
#include "terminals.h"
#include "xy_export.h"
#include "xy_rules.h"

namespace quarn {

namespace {

const QString kStartCaption = QStringLiteral("&Start");
const QString kStopCaption = QStringLiteral("&Stop");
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

void TForm1::CHXChange() {
  SetAxis(*xydiagram, CHX->value(), &TDiagram::SetCaptionX, &TDiagram::SetXmax, &TDiagram::SetXmin);
  CursorX = -1.0;
}

void TForm1::CHYChange() {
  SetAxis(*xydiagram, CHY->value(), &TDiagram::SetCaptionY, &TDiagram::SetYmax, &TDiagram::SetYmin);
  CursorX = -1.0;
}

void TForm1::XYTIMEChange() {
  xytimer->setInterval(XyTimerIntervalMs(XYTIME->value()));
}

void TForm1::Button2Click() {
  if (Button2->text() == kStartCaption) {
    XyStoreCount = 0;
    xydiagram->Invalidate();
    CursorX = -1.0;
    xygauge->setMaximum(kXyGaugeMax);
    xygauge->setValue(XyStoreCount);
    Button2->setText(kStopCaption);
    ShowRecording(*Shape8, true);
  } else {
    Button2->setText(kStartCaption);
    ShowRecording(*Shape8, false);
  }
}

void TForm1::xytimerTimer() {
  const int tx = CHX->value();
  const int ty = CHY->value();
  const std::array<int, 7> raw = ReadSequence();
  const int x = raw[static_cast<std::size_t>(tx - 1)];
  const int y = raw[static_cast<std::size_t>(ty - 1)];

  // Taking the canvas carries out a pending paint first: before the pen goes
  // to XOR, and before the cursor state is read, since that paint wipes the
  // cursor.
  Canvas& canvas = xydiagram->GetCanvas();
  canvas.Pen.Mode = pmXor;
  if (CursorX >= 0) xydiagram->PlotPoint(RawToVolts(tx, CursorX), RawToVolts(ty, CursorY));

  if ((x != CursorX || y != CursorY) && Button2->text() == kStopCaption) {
    XyRecord& point = XyStore[static_cast<std::size_t>(XyStoreCount)];
    Slot(point, tx) = x;
    Slot(point, ty) = y;
    if (XyStoreCount > 0) {
      // The previous point as the terminals selected now read it.
      const XyRecord& previous = XyStore[static_cast<std::size_t>(XyStoreCount - 1)];
      xydiagram->SetColorLine(kTraceColor);
      canvas.Pen.Mode = pmCopy;
      xydiagram->PlotLine(RawToVolts(tx, Slot(previous, tx)), RawToVolts(ty, Slot(previous, ty)),
                          RawToVolts(tx, x), RawToVolts(ty, y));
      canvas.Pen.Mode = pmXor;
    }
    if (XyStoreCount < kXyCapacity - 1) {
      xygauge->setValue(XyStoreCount);
      ++XyStoreCount;
    } else {
      // Full: the point just stored stays uncounted.
      Button2Click();
    }
  }

  xydiagram->PlotPoint(RawToVolts(tx, x), RawToVolts(ty, y));
  CursorX = x;
  CursorY = y;
  canvas.Pen.Mode = pmCopy;
  xydiagram->update();
}

void TForm1::xydiagramPainted() {
  const int tx = CHX->value();
  const int ty = CHY->value();
  const auto volts = [](int terminal, std::int32_t raw) {
    return RawToVolts(terminal, std::min(raw, kMaxRaw));
  };
  xydiagram->SetColorLine(kTraceColor);
  for (int i = 1; i < XyStoreCount; ++i) {
    const XyRecord& from = XyStore[static_cast<std::size_t>(i - 1)];
    const XyRecord& to = XyStore[static_cast<std::size_t>(i)];
    xydiagram->PlotLine(volts(tx, Slot(from, tx)), volts(ty, Slot(from, ty)),
                        volts(tx, Slot(to, tx)), volts(ty, Slot(to, ty)));
  }
  // The paint has wiped the cursor.
  CursorX = -1.0;
}

void TForm1::SpeedButton3Click() {
  QGuiApplication::clipboard()->setText(
      XyExportText({XyStore.get(), static_cast<std::size_t>(kXyStoreRecords)}, XyStoreCount,
                   CHX->value(), CHY->value()));
}

}  // namespace quarn
