#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

#include "app/time_recorder/time_store.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace quarn {

class ChartSaveActions;
class LinkReader;
struct LinkReading;
class TimeChart;

// The time recorder page, timePage: a run of all six terminals over the
// chosen duration, sampled by yttimer, drawn as curves and copied as text.
class TimePage : public QWidget {
  Q_OBJECT

 public:
  explicit TimePage(LinkReader& link, QWidget* parent = nullptr);

  struct Ui {
    QFrame* toolBar = nullptr;
    QPushButton* startButton = nullptr;
    QToolButton* copyButton = nullptr;
    QComboBox* durationBox = nullptr;
    std::array<QCheckBox*, 6> channelBoxes{};
    QLabel* channelsLabel = nullptr;
    TimeChart* chart = nullptr;
    QTimer* sampleTimer = nullptr;
    // The hidden memo ytmemo is not built: the export goes to QClipboard.
  };
  const Ui& ui() const { return ui_; }

  // The window's creation and destruction: the preset duration and the
  // store, and letting go of both.
  void AllocateStore();
  void FreeStore();
  void StopTimer();

  void ReadChannelBoxes();
  void StartStopClick();
  void DurationChanged();
  // Asks the link for a reading; TakeReading samples it.
  void RequestReading();
  void TakeReading(const LinkReading& reading);
  void RedrawRecording();
  void CopyClick();
  // What the copy button copies.
  QString ExportText() const;
  // The chart as it shows.
  QImage ChartPicture();
  // The chart's context menu: saving the text and the picture.
  ChartSaveActions& SaveActions() const { return *saveActions_; }
  // false: remembers the clock reading `now` as the run's start and gives 0;
  // true: the milliseconds from the start to `now`, right across the
  // clock's wrap. Without `now`, the clock as it reads at the call.
  std::uint32_t RunClock(bool read, std::uint32_t now);
  std::uint32_t RunClock(bool read);

  // Records 0..StoreCount()-1 of the current or last run; null before
  // AllocateStore and after FreeStore.
  TimeSample* Store() { return store_.get(); }
  const TimeSample* Store() const { return store_.get(); }
  std::int32_t StoreCount() const { return storeCount_; }
  // For tests and benchmarks that fill the store themselves.
  void SetStoreCount(std::int32_t count) { storeCount_ = count; }
  std::int32_t RunPoints() const { return runPoints_; }
  std::int32_t RunDuration() const { return runDuration_; }
  std::int32_t ChannelMask() const { return channelMask_; }

 private:
  void Build();
  // Back to Start: the timer stops and the duration can be chosen again.
  void EndRun();

  LinkReader& link_;
  int client_ = -1;
  Ui ui_;
  ChartSaveActions* saveActions_ = nullptr;
  std::unique_ptr<TimeSample[]> store_;
  std::int32_t storeCount_ = 0;
  std::int32_t runPoints_ = 0;
  std::int32_t runDuration_ = 0;
  std::int32_t channelMask_ = 0;
  std::uint32_t runStartMs_ = 0;
};

}  // namespace quarn
