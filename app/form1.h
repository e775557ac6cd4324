#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QString>
#include <QWidget>

#include "settings.h"
#include "stores.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;

namespace quarn {

class TAnal;
class TDia3;
class TDiagram;
class TShape;

// The main window, object Form1. Its controls are public so that tests (and
// the page handlers) reach them by name; the handlers are public so that tests
// call them directly. All page state lives here, one set per window.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds every control, then runs FormCreate. settingsPath names the
  // settings file (empty: Settings::DefaultPath()).
  explicit TForm1(const QString& settingsPath = QString(), QWidget* parent = nullptr);
  ~TForm1() override;

  // --- The window (form1.cpp) ---
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* yttimer = nullptr;
  QTimer* xytimer = nullptr;

  // --- Overview page (overview_page.cpp) ---
  QLabel* Label13 = nullptr;  // title shadow
  QLabel* Label15 = nullptr;  // title
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* COM1 = nullptr;
  QRadioButton* COM2 = nullptr;
  QRadioButton* COM3 = nullptr;
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* Panel3 = nullptr;
  QFrame* Panel4 = nullptr;
  QFrame* Panel5 = nullptr;
  QFrame* Panel6 = nullptr;
  TAnal* Anal1 = nullptr;
  TAnal* Anal2 = nullptr;
  TAnal* Anal3 = nullptr;
  TAnal* Anal4 = nullptr;
  TAnal* Anal5 = nullptr;
  TAnal* Anal6 = nullptr;
  QLabel* Label1 = nullptr;  // value, terminal 2
  QLabel* Label2 = nullptr;  // name, terminal 2
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label12 = nullptr;
  TShape* Shape1 = nullptr;  // terminal 2
  TShape* Shape3 = nullptr;  // terminal 3
  TShape* Shape5 = nullptr;  // terminal 4
  TShape* Shape6 = nullptr;  // terminal 5
  TShape* Shape4 = nullptr;  // terminal 6
  TShape* Shape2 = nullptr;  // terminal 7

  // --- Time recorder page (controls: time_page_controls.cpp) ---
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
  // The hidden memo ytmemo is not built: the export goes to QClipboard.

  // --- XY recorder page (controls: xy_page_controls.cpp) ---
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
  TShape* Shape7 = nullptr;
  TDiagram* xydiagram = nullptr;
  // The hidden memo xymemo is not built: the export goes to QClipboard.

  // --- Page state ---
  // Time recorder: records 0..TimeStoreCount-1 of the current or last run.
  std::unique_ptr<TimeRecord[]> TimeStore;
  std::int32_t TimeStoreCount = 0;
  std::int32_t RunPoints = 0;
  std::int32_t RunDuration = 0;
  std::int32_t ChannelMask = 0;
  std::uint32_t RunClockStart = 0;
  // XY recorder.
  std::unique_ptr<XyRecord[]> XyStore;
  std::int32_t XyStoreCount = 0;
  double CursorX = -1.0;  // -1: no cursor on screen
  double CursorY = -1.0;

  // --- Handlers: the window (form1.cpp, overview_page.cpp) ---
  void FormCreate();
  void FormShow();
  void COM1Click();
  void COM2Click();
  void COM3Click();
  void PageControl1Change();
  void FormClose();
  void FormDestroy();
  void Timer1Timer();

  // --- Handlers: time recorder (time_page.cpp) ---
  void CH1Click();
  void YTBUTTONClick();
  void timeytChange();
  void yttimerTimer();
  void ytdiagramPainted();
  void SpeedButton1Click();
  // false: remembers the clock as the run's start and gives 0; true: the
  // milliseconds since then, right across the clock's wrap.
  std::uint32_t RunClock(bool read);

  // --- Handlers: XY recorder (xy_page.cpp) ---
  void CHXChange();
  void CHYChange();
  void XYTIMEChange();
  void Button2Click();
  void xytimerTimer();
  void xydiagramPainted();
  void SpeedButton3Click();

  // Whether Timer1 is switched on (its page is active). With an interval of
  // 0 it is on but never fires, as the settings file asks.
  bool Timer1Enabled() const { return timer1Enabled_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildOverviewPage();
  void BuildTimePage();
  void BuildXyPage();
  void ConnectHandlers();
  // The port button handler for COMn.
  void PortButtonClick(int n);
  QRadioButton* PortButton(int n) const;
  // Meters and value labels of terminals 2..7, in reading order.
  std::array<TAnal*, 6> Meters() const;
  std::array<QLabel*, 6> ValueLabels() const;
  void SetTimer1Enabled(bool on);
  // Keeps the outer size 635 x 480 once the window manager's frame is known.
  void FitOuterSize();

  Settings settings_;
  bool timer1Enabled_ = false;
  bool shown_ = false;
};

}  // namespace quarn
