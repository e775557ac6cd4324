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

TimePage::TimePage(LinkReader& link, QWidget* parent) : QWidget(parent), link_(link) {
  SetPageBackground(this);
  Build();
  ui_.sampleTimer = new QTimer(this);
  // A coarse timer may drift by 5 % of its interval (almost 3 s at 57.6 s);
  // the recorder's samples should keep their spacing.
  ui_.sampleTimer->setTimerType(Qt::PreciseTimer);

  connect(ui_.sampleTimer, &QTimer::timeout, this, &TimePage::RequestReading);
  connect(ui_.startButton, &QPushButton::clicked, this, &TimePage::StartStopClick);
  connect(ui_.copyButton, &QToolButton::clicked, this, &TimePage::CopyClick);
  // Only the user's choice changes the duration; selecting from code is quiet.
  connect(ui_.durationBox, &QComboBox::activated, this, &TimePage::DurationChanged);
  // The six boxes share one handler: each click recomputes the whole mask.
  for (QCheckBox* box : {ui_.channelBoxes[0], ui_.channelBoxes[1], ui_.channelBoxes[2],
                         ui_.channelBoxes[3], ui_.channelBoxes[4], ui_.channelBoxes[5]}) {
    connect(box, &QCheckBox::toggled, this, &TimePage::ReadChannelBoxes);
  }
  ui_.chart->OnPainted = [this](ChartCore&) { RedrawRecording(); };
  saveActions_ = new ChartSaveActions(
      ui_.chart, QStringLiteral("Zeit"), [this] { return ExportText(); },
      [this] { return ChartPicture(); });
  client_ = link_.AddClient([this](const LinkReading& reading) { TakeReading(reading); });
}

void TimePage::AllocateStore() {
  ui_.durationBox->setCurrentIndex(kPresetDurationRow);
  store_ = std::make_unique<TimeSample[]>(kTimeStoreRecords);
}

void TimePage::FreeStore() {
  // Nothing may reach the store once it is gone.
  StopTimer();
  ui_.chart->OnPainted = nullptr;
  store_.reset();
}

void TimePage::StopTimer() {
  ui_.sampleTimer->stop();
}

void TimePage::ReadChannelBoxes() {
  const std::array<const QCheckBox*, 6> boxes{ui_.channelBoxes[0], ui_.channelBoxes[1],
                                              ui_.channelBoxes[2], ui_.channelBoxes[3],
                                              ui_.channelBoxes[4], ui_.channelBoxes[5]};
  channelMask_ = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i]->isChecked()) channelMask_ |= 1 << i;
  }
  ui_.chart->Invalidate();
}

void TimePage::StartStopClick() {
  ReadChannelBoxes();
  const DurationRow& row = SelectedRow(*ui_.durationBox);
  if (ui_.startButton->text() == kStartCaption) {
    ui_.startButton->setText(kStopCaption);
    storeCount_ = 0;
    // The store's size bounds every run, whatever a row asks for.
    runPoints_ = std::min(row.points, kTimeStoreRecords);
    runDuration_ = row.durationMs;
    ui_.chart->Invalidate();
    ui_.sampleTimer->setInterval(TickIntervalMs(row));
    ui_.durationBox->setEnabled(false);
    ui_.sampleTimer->start();
  } else {
    EndRun();
  }
}

void TimePage::EndRun() {
  ui_.sampleTimer->stop();
  ui_.durationBox->setEnabled(true);
  ui_.startButton->setText(kStartCaption);
}

void TimePage::DurationChanged() {
  const DurationRow& row = SelectedRow(*ui_.durationBox);
  ui_.chart->SetXmax(TimeAxisEndS(row));
  ui_.chart->SetXGridStep(row.gridStepS);
}

void TimePage::RequestReading() {
  link_.Request(client_);
}

void TimePage::TakeReading(const LinkReading& reading) {
  // Asked for by a run that has ended (Stop) since: not a sample of a run.
  if (ui_.startButton->text() != kStopCaption || !store_) return;
  // Without values (the box silent, the device gone) the run goes on, with
  // a gap in its times; its clock starts with the first kept sample.
  const bool values = reading.HasValues();
  if (storeCount_ == 0 && values) RunClock(false, reading.completedMs);
  const bool clockRuns = storeCount_ > 0 || values;
  const std::uint32_t t = RunClock(true, reading.completedMs);

  // A fresh reading of the clock, never earlier than t: every kept time lies
  // below the run's duration.
  const bool complete = storeCount_ >= runPoints_ ||
                        (clockRuns && RunClock(true) >= static_cast<std::uint32_t>(runDuration_));
  if (complete) {
    // This tick's readings are dropped and the curves stay as drawn.
    EndRun();
    return;
  }
  if (!values) return;

  TimeSample& record = store_[storeCount_];
  std::copy(reading.values.raw.begin(), reading.values.raw.end(), record.begin() + 1);
  record[7] = static_cast<std::int32_t>(t);
  if (storeCount_ > 0) {
    // A pending repaint runs first, while it still ends at the previous
    // sample; drawn after the new segment it would wipe it or draw it again.
    ui_.chart->FlushPaint();
    DrawTimeStep(*ui_.chart, std::span(store_.get(), kTimeStoreRecords), storeCount_, channelMask_);
  }
  ++storeCount_;
}

void TimePage::RedrawRecording() {
  DrawTimeCurves(*ui_.chart, std::span(store_.get(), store_ ? kTimeStoreRecords : 0), storeCount_,
                 channelMask_);
}

void TimePage::CopyClick() {
  QGuiApplication::clipboard()->setText(ExportText());
}

QString TimePage::ExportText() const {
  return TimeExportText(std::span(store_.get(), store_ ? kTimeStoreRecords : 0), storeCount_,
                        QLocale());
}

QImage TimePage::ChartPicture() {
  // A pending paint is what the next blit would show.
  ui_.chart->FlushPaint();
  return ui_.chart->Surface().copy();
}

std::uint32_t TimePage::RunClock(bool read, std::uint32_t now) {
  if (!read) {
    runStartMs_ = now;
    return 0;
  }
  return now - runStartMs_;
}

std::uint32_t TimePage::RunClock(bool read) {
  return RunClock(read, TimeGetTime());
}

}  // namespace quarn
