#pragma once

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
class TDia3;

// The time recorder page, TabSheet2: a run of all six terminals over the
// chosen duration, sampled by yttimer, drawn as curves and copied as text.
class TTimePage : public QWidget {
  Q_OBJECT

 public:
  explicit TTimePage(LinkReader& link, QWidget* parent = nullptr);

  struct Ui {
    QFrame* Panel7 = nullptr;
    QPushButton* YTBUTTON = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* timeyt = nullptr;
    QCheckBox* CH1 = nullptr;
    QCheckBox* CH2 = nullptr;
    QCheckBox* CH3 = nullptr;
    QCheckBox* CH4 = nullptr;
    QCheckBox* CH5 = nullptr;
    QCheckBox* CH6 = nullptr;
    QLabel* Label16 = nullptr;
    TDia3* ytdiagram = nullptr;
    QTimer* yttimer = nullptr;
    // The hidden memo ytmemo is not built: the export goes to QClipboard.
  };
  const Ui& ui() const { return ui_; }

  // The window's creation and destruction: the preset duration and the
  // store, and letting go of both.
  void Create();
  void Destroy();
  void StopTimer();

  void CH1Click();
  void YTBUTTONClick();
  void timeytChange();
  // Asks the link for a reading; yttimerTick samples it.
  void yttimerTimer();
  void yttimerTick(const LinkReading& reading);
  void ytdiagramPainted();
  void SpeedButton1Click();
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

  // Records 0..TimeStoreCount()-1 of the current or last run; null before
  // Create and after Destroy.
  TimeRecord* TimeStore() { return TimeStore_.get(); }
  const TimeRecord* TimeStore() const { return TimeStore_.get(); }
  std::int32_t TimeStoreCount() const { return TimeStoreCount_; }
  // For tests and benchmarks that fill the store themselves.
  void SetTimeStoreCount(std::int32_t count) { TimeStoreCount_ = count; }
  std::int32_t RunPoints() const { return RunPoints_; }
  std::int32_t RunDuration() const { return RunDuration_; }
  std::int32_t ChannelMask() const { return ChannelMask_; }

 private:
  void Build();
  // Back to Start: the timer stops and the duration can be chosen again.
  void EndRun();

  LinkReader& link_;
  int client_ = -1;
  Ui ui_;
  ChartSaveActions* saveActions_ = nullptr;
  std::unique_ptr<TimeRecord[]> TimeStore_;
  std::int32_t TimeStoreCount_ = 0;
  std::int32_t RunPoints_ = 0;
  std::int32_t RunDuration_ = 0;
  std::int32_t ChannelMask_ = 0;
  std::uint32_t RunClockStart_ = 0;
};

}  // namespace quarn
