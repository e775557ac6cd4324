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
#include <QToolButton>

#include "app/link/link_reader.h"
#include "app/shared/chart_export.h"
#include "app/shared/page_controls.h"
#include "app/time_recorder/duration_table.h"
#include "app/time_recorder/time_curves.h"
#include "app/time_recorder/time_export.h"
#include "app/time_recorder/time_page.h"
#include "components/chart.h"
#include "device/clock.h"

namespace quarn {

namespace {

constexpr int kPresetDurationRow = 3;  // "10 Sekunden"

const DurationRow& SelectedRow(const QComboBox& box) {
  const int last = static_cast<int>(DurationTable.size()) - 1;
  return DurationTable[std::clamp(box.currentIndex(), 0, last)];
}

}  // namespace

TTimePage::TTimePage(LinkReader& link, QWidget* parent) : QWidget(parent), link_(link) {
  SetPageBackground(this);
  Build();
  ui_.yttimer = new QTimer(this);
  // A coarse timer may drift by 5 % of its interval (almost 3 s at 57.6 s);
  // the recorder's samples should keep their spacing.
  ui_.yttimer->setTimerType(Qt::PreciseTimer);

  connect(ui_.yttimer, &QTimer::timeout, this, &TTimePage::yttimerTimer);
  connect(ui_.YTBUTTON, &QPushButton::clicked, this, &TTimePage::YTBUTTONClick);
  connect(ui_.SpeedButton1, &QToolButton::clicked, this, &TTimePage::SpeedButton1Click);
  // Only the user's choice changes the duration; selecting from code is quiet.
  connect(ui_.timeyt, &QComboBox::activated, this, &TTimePage::timeytChange);
  // The six boxes share one handler: each click recomputes the whole mask.
  for (QCheckBox* box : {ui_.CH1, ui_.CH2, ui_.CH3, ui_.CH4, ui_.CH5, ui_.CH6}) {
    connect(box, &QCheckBox::toggled, this, &TTimePage::CH1Click);
  }
  ui_.ytdiagram->OnPainted = [this](ChartCore&) { ytdiagramPainted(); };
  saveActions_ = new ChartSaveActions(
      ui_.ytdiagram, QStringLiteral("Zeit"), [this] { return ExportText(); },
      [this] { return ChartPicture(); });
  client_ = link_.AddClient([this](const LinkReading& reading) { yttimerTick(reading); });
}

void TTimePage::Create() {
  ui_.timeyt->setCurrentIndex(kPresetDurationRow);
  TimeStore_ = std::make_unique<TimeRecord[]>(kTimeStoreRecords);
}

void TTimePage::Destroy() {
  // Nothing may reach the store once it is gone.
  StopTimer();
  ui_.ytdiagram->OnPainted = nullptr;
  TimeStore_.reset();
}

void TTimePage::StopTimer() {
  ui_.yttimer->stop();
}

void TTimePage::CH1Click() {
  const std::array<const QCheckBox*, 6> boxes{ui_.CH1, ui_.CH2, ui_.CH3, ui_.CH4, ui_.CH5, ui_.CH6};
  ChannelMask_ = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i]->isChecked()) ChannelMask_ |= 1 << i;
  }
  ui_.ytdiagram->Invalidate();
}

void TTimePage::YTBUTTONClick() {
  CH1Click();
  const DurationRow& row = SelectedRow(*ui_.timeyt);
  if (ui_.YTBUTTON->text() == kStartCaption) {
    ui_.YTBUTTON->setText(kStopCaption);
    TimeStoreCount_ = 0;
    // The store's size bounds every run, whatever a row asks for.
    RunPoints_ = std::min(row.points, kTimeStoreRecords);
    RunDuration_ = row.durationMs;
    ui_.ytdiagram->Invalidate();
    ui_.yttimer->setInterval(TickIntervalMs(row));
    ui_.timeyt->setEnabled(false);
    ui_.yttimer->start();
  } else {
    EndRun();
  }
}

void TTimePage::EndRun() {
  ui_.yttimer->stop();
  ui_.timeyt->setEnabled(true);
  ui_.YTBUTTON->setText(kStartCaption);
}

void TTimePage::timeytChange() {
  const DurationRow& row = SelectedRow(*ui_.timeyt);
  ui_.ytdiagram->SetXmax(TimeAxisEndS(row));
  ui_.ytdiagram->SetXdiv(row.gridStepS);
}

void TTimePage::yttimerTimer() {
  link_.Request(client_);
}

void TTimePage::yttimerTick(const LinkReading& reading) {
  // Asked for by a run that has ended (Stop) since: not a sample of a run.
  if (ui_.YTBUTTON->text() != kStopCaption || !TimeStore_) return;
  // Without values (the box silent, the device gone) the run goes on, with
  // a gap in its times; its clock starts with the first kept sample.
  const bool values = reading.HasValues();
  if (TimeStoreCount_ == 0 && values) RunClock(false, reading.completedMs);
  const bool clockRuns = TimeStoreCount_ > 0 || values;
  const std::uint32_t t = RunClock(true, reading.completedMs);

  // A fresh reading of the clock, never earlier than t: every kept time lies
  // below the run's duration.
  const bool complete = TimeStoreCount_ >= RunPoints_ ||
                        (clockRuns && RunClock(true) >= static_cast<std::uint32_t>(RunDuration_));
  if (complete) {
    // This tick's readings are dropped and the curves stay as drawn.
    EndRun();
    return;
  }
  if (!values) return;

  TimeRecord& record = TimeStore_[TimeStoreCount_];
  std::copy(reading.values.raw.begin(), reading.values.raw.end(), record.begin() + 1);
  record[7] = static_cast<std::int32_t>(t);
  if (TimeStoreCount_ > 0) {
    // A pending repaint runs first, while it still ends at the previous
    // sample; drawn after the new segment it would wipe it or draw it again.
    ui_.ytdiagram->FlushPaint();
    DrawTimeStep(*ui_.ytdiagram, std::span(TimeStore_.get(), kTimeStoreRecords), TimeStoreCount_,
                 ChannelMask_);
  }
  ++TimeStoreCount_;
}

void TTimePage::ytdiagramPainted() {
  DrawTimeCurves(*ui_.ytdiagram, std::span(TimeStore_.get(), TimeStore_ ? kTimeStoreRecords : 0),
                 TimeStoreCount_, ChannelMask_);
}

void TTimePage::SpeedButton1Click() {
  QGuiApplication::clipboard()->setText(ExportText());
}

QString TTimePage::ExportText() const {
  return TimeExportText(std::span(TimeStore_.get(), TimeStore_ ? kTimeStoreRecords : 0),
                        TimeStoreCount_, QLocale());
}

QImage TTimePage::ChartPicture() {
  // A pending paint is what the next blit would show.
  ui_.ytdiagram->FlushPaint();
  return ui_.ytdiagram->Surface().copy();
}

std::uint32_t TTimePage::RunClock(bool read, std::uint32_t now) {
  if (!read) {
    RunClockStart_ = now;
    return 0;
  }
  return now - RunClockStart_;
}

std::uint32_t TTimePage::RunClock(bool read) {
  return RunClock(read, TimeGetTime());
}

}  // namespace quarn
