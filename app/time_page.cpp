// The time recorder page: Start/Stop, the sampling tick, the curves and the
// copy button.

#include <algorithm>
#include <array>
#include <span>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "chart.h"
#include "clock.h"
#include "duration_table.h"
#include "form1.h"
#include "read_cycle.h"
#include "time_curves.h"
#include "time_export.h"

namespace quarn {

namespace {

const QString kStartCaption = QStringLiteral("&Start");
const QString kStopCaption = QStringLiteral("&Stop");

const DurationRow& SelectedRow(const QComboBox& box) {
  const int last = static_cast<int>(DurationTable.size()) - 1;
  return DurationTable[std::clamp(box.currentIndex(), 0, last)];
}

}  // namespace

void TForm1::CH1Click() {
  const std::array<const QCheckBox*, 6> boxes{CH1, CH2, CH3, CH4, CH5, CH6};
  ChannelMask = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i]->isChecked()) ChannelMask |= 1 << i;
  }
  ytdiagram->Invalidate();
}

void TForm1::YTBUTTONClick() {
  CH1Click();
  const DurationRow& row = SelectedRow(*timeyt);
  if (YTBUTTON->text() == kStartCaption) {
    YTBUTTON->setText(kStopCaption);
    TimeStoreCount = 0;
    // The store's size bounds every run, whatever a row asks for.
    RunPoints = std::min(row.points, kTimeStoreRecords);
    RunDuration = row.durationMs;
    ytdiagram->Invalidate();
    yttimer->setInterval(TickIntervalMs(row));
    timeyt->setEnabled(false);
    yttimer->start();
  } else {
    yttimer->stop();
    timeyt->setEnabled(true);
    YTBUTTON->setText(kStartCaption);
  }
}

void TForm1::timeytChange() {
  const DurationRow& row = SelectedRow(*timeyt);
  ytdiagram->SetXmax(TimeAxisEndS(row));
  ytdiagram->SetXdiv(row.gridStepS);
}

void TForm1::yttimerTimer() {
  const std::array<int, 7> reading = ReadSequence();
  if (TimeStoreCount == 0) RunClock(false);
  const std::uint32_t t = RunClock(true);

  // A fresh reading of the clock, never earlier than t: every kept time lies
  // below the run's duration.
  const bool complete =
      TimeStoreCount >= RunPoints || RunClock(true) >= static_cast<std::uint32_t>(RunDuration);
  if (complete) {
    // This tick's readings are dropped and the curves stay as drawn.
    yttimer->stop();
    YTBUTTON->setText(kStartCaption);
    timeyt->setEnabled(true);
    return;
  }

  TimeRecord& record = TimeStore[TimeStoreCount];
  std::copy(reading.begin() + 1, reading.end(), record.begin() + 1);
  record[7] = static_cast<std::int32_t>(t);
  if (TimeStoreCount > 0) {
    // A pending repaint runs first, while it still ends at the previous
    // sample; drawn after the new segment it would wipe it or draw it again.
    ytdiagram->FlushPaint();
    DrawTimeStep(*ytdiagram, std::span(TimeStore.get(), kTimeStoreRecords), TimeStoreCount,
                 ChannelMask);
  }
  ++TimeStoreCount;
}

void TForm1::ytdiagramPainted() {
  DrawTimeCurves(*ytdiagram, std::span(TimeStore.get(), TimeStore ? kTimeStoreRecords : 0),
                 TimeStoreCount, ChannelMask);
}

void TForm1::SpeedButton1Click() {
  const QString text = TimeExportText(std::span(TimeStore.get(), TimeStore ? kTimeStoreRecords : 0),
                                      TimeStoreCount, QLocale());
  QGuiApplication::clipboard()->setText(text);
}

std::uint32_t TForm1::RunClock(bool read) {
  const std::uint32_t now = TimeGetTime();
  if (!read) {
    RunClockStart = now;
    return 0;
  }
  return now - RunClockStart;
}

}  // namespace quarn
