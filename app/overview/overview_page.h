#pragma once

#include <array>

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace quarn {

class LinkReader;
struct LinkReading;
class TAnal;
class TShape;

// The overview page, TabSheet1: title, the port group and six live meters
// refreshed by Timer1.
//
// The port group lives here: its buttons sit on this page and the whole of
// a click (open, mark, lines at rest) is one handler. What outlives the
// click, remembering the port, is the window's: it hears PortMarked. A port
// whose device vanishes loses its mark until the link has it back.
class TOverviewPage : public QWidget {
  Q_OBJECT

 public:
  explicit TOverviewPage(LinkReader& link, QWidget* parent = nullptr);

  struct Ui {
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
    QTimer* Timer1 = nullptr;
  };
  const Ui& ui() const { return ui_; }

  // The port button handler for COMn (1..3).
  void PortButtonClick(int n);
  // Asks the link for a reading while a port is held; Timer1Tick shows it.
  void Timer1Timer();
  void Timer1Tick(const LinkReading& reading);

  // The refresh interval in ms; 0 never refreshes.
  void SetRefreshInterval(int ms);
  // Whether Timer1 is switched on (its page is active). With an interval of
  // 0 it is on but never fires, as the settings file asks.
  bool Timer1Enabled() const { return timer1Enabled_; }
  void SetTimer1Enabled(bool on);
  void StopTimer();

 signals:
  // A port button kept its mark after its click: port n is the one in use.
  void PortMarked(int n);

 private:
  void Build();
  QRadioButton* PortButton(int n) const;
  // The button of a device name ("COM2"), or null.
  QRadioButton* PortButton(const QString& device) const;
  // Takes the mark off a button without running its click.
  static void Unmark(QRadioButton* button);
  // Meters and value labels of terminals 2..7, in reading order.
  std::array<TAnal*, 6> Meters() const;
  std::array<QLabel*, 6> ValueLabels() const;

  LinkReader& link_;
  int client_ = -1;
  Ui ui_;
  bool timer1Enabled_ = false;
};

}  // namespace quarn
