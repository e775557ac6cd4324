#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

#include "app/xy_recorder/xy_store.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace quarn {

class ChartSaveActions;
class LinkReader;
struct LinkReading;
class XyChart;
class Shape;

// The XY recorder page, xyPage: one terminal against another with a live
// XOR cursor moved by xytimer, and between Start and Stop a recorded trace,
// redrawn on every paint of the chart and copied as text.
class XyPage : public QWidget {
  Q_OBJECT

 public:
  explicit XyPage(LinkReader& link, QWidget* parent = nullptr);

  struct Ui {
    QFrame* toolBar = nullptr;
    QPushButton* startButton = nullptr;
    QToolButton* copyButton = nullptr;
    QLabel* xLabel = nullptr;
    QSlider* xChannel = nullptr;
    QLabel* yLabel = nullptr;
    QSlider* yChannel = nullptr;
    QLabel* speedLabel = nullptr;
    QSlider* speedSlider = nullptr;
    QProgressBar* storeGauge = nullptr;
    Shape* recordingIndicator = nullptr;
    XyChart* chart = nullptr;
    QTimer* sampleTimer = nullptr;
    // The hidden memo xymemo is not built: the export goes to QClipboard.
  };
  const Ui& ui() const { return ui_; }

  // The window's creation and destruction: the store and the timer's
  // interval, and letting go of the store.
  void AllocateStore();
  void FreeStore();
  void StopTimer();

  void XChannelChanged();
  void YChannelChanged();
  void SpeedChanged();
  void StartStopClick();
  // Asks the link for a reading; TakeReading moves the cursor and records.
  void RequestReading();
  void TakeReading(const LinkReading& reading);
  void RedrawRecording();
  void CopyClick();
  // What the copy button copies.
  QString ExportText() const;
  // The chart as it shows, without the cursor.
  QImage ChartPicture();
  // The chart's context menu: saving the text and the picture.
  ChartSaveActions& SaveActions() const { return *saveActions_; }

  // Null before AllocateStore and after FreeStore.
  const XyRecord* Store() const { return store_.get(); }
  std::int32_t StoreCount() const { return storeCount_; }
  // The raw readings under the cursor on screen; CursorX -1: none shown.
  double CursorX() const { return cursorX_; }
  double CursorY() const { return cursorY_; }
  // For a caller that has drawn the cursor itself (after a repaint).
  void SetCursor(double x, double y) {
    cursorX_ = x;
    cursorY_ = y;
  }

 private:
  void Build();

  LinkReader& link_;
  int client_ = -1;
  Ui ui_;
  ChartSaveActions* saveActions_ = nullptr;
  std::unique_ptr<XyRecord[]> store_;
  std::int32_t storeCount_ = 0;
  double cursorX_ = -1.0;
  double cursorY_ = -1.0;
};

}  // namespace quarn
