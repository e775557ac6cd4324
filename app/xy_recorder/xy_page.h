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
class TDiagram;
class TShape;

// The XY recorder page, TabSheet3: one terminal against another with a live
// XOR cursor moved by xytimer, and between Start and Stop a recorded trace,
// redrawn on every paint of the chart and copied as text.
class TXyPage : public QWidget {
  Q_OBJECT

 public:
  explicit TXyPage(LinkReader& link, QWidget* parent = nullptr);

  struct Ui {
    QFrame* Panel8 = nullptr;
    QPushButton* Button2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* Label17 = nullptr;
    QSlider* CHX = nullptr;
    QLabel* Label18 = nullptr;
    QSlider* CHY = nullptr;
    QLabel* Label19 = nullptr;
    QSlider* XYTIME = nullptr;
    QProgressBar* xygauge = nullptr;
    TShape* Shape8 = nullptr;
    TDiagram* xydiagram = nullptr;
    QTimer* xytimer = nullptr;
    // The hidden memo xymemo is not built: the export goes to QClipboard.
  };
  const Ui& ui() const { return ui_; }

  // The window's creation and destruction: the store and the timer's
  // interval, and letting go of the store.
  void Create();
  void Destroy();
  void StopTimer();

  void CHXChange();
  void CHYChange();
  void XYTIMEChange();
  void Button2Click();
  // Asks the link for a reading; xytimerTick moves the cursor and records.
  void xytimerTimer();
  void xytimerTick(const LinkReading& reading);
  void xydiagramPainted();
  void SpeedButton3Click();
  // What the copy button copies.
  QString ExportText() const;
  // The chart as it shows, without the cursor.
  QImage ChartPicture();
  // The chart's context menu: saving the text and the picture.
  ChartSaveActions& SaveActions() const { return *saveActions_; }

  // Null before Create and after Destroy.
  const XyRecord* XyStore() const { return XyStore_.get(); }
  std::int32_t XyStoreCount() const { return XyStoreCount_; }
  // The raw readings under the cursor on screen; CursorX -1: none shown.
  double CursorX() const { return CursorX_; }
  double CursorY() const { return CursorY_; }
  // For a caller that has drawn the cursor itself (after a repaint).
  void SetCursor(double x, double y) {
    CursorX_ = x;
    CursorY_ = y;
  }

 private:
  void Build();

  LinkReader& link_;
  int client_ = -1;
  Ui ui_;
  ChartSaveActions* saveActions_ = nullptr;
  std::unique_ptr<XyRecord[]> XyStore_;
  std::int32_t XyStoreCount_ = 0;
  double CursorX_ = -1.0;
  double CursorY_ = -1.0;
};

}  // namespace quarn
