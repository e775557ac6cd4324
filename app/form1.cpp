#include "form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "chart.h"
#include "colors.h"
#include "port.h"

namespace quarn {

namespace {

constexpr QSize kOuterSize(635, 480);
constexpr int kDefaultRefreshMs = 50;
constexpr int kXyTimerMs = 100;
constexpr int kPresetDurationRow = 3;  // "10 Sekunden"

}  // namespace

TForm1::TForm1(const QString& settingsPath, QWidget* parent)
    : QWidget(parent), settings_(settingsPath) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Testprogramm für das Quarn 6/10"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  PageControl1 = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl1);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("&Übersicht"));
  PageControl1->addTab(TabSheet2, QStringLiteral("&Zeit-Diagramm"));
  PageControl1->addTab(TabSheet3, QStringLiteral("&XY-Diagramm"));
  PageControl1->setCurrentWidget(TabSheet1);
  for (QWidget* sheet : {TabSheet1, TabSheet2, TabSheet3}) {
    // Pages in the button-face colour, as the opaque title label expects.
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, QColor(ResolveColor(clBtnFace, palette)));
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
  }

  BuildOverviewPage();
  BuildTimePage();
  BuildXyPage();

  Timer1 = new QTimer(this);
  yttimer = new QTimer(this);
  // A coarse timer may drift by 5 % of its interval (almost 3 s at 57.6 s);
  // the recorder's samples should keep their spacing.
  yttimer->setTimerType(Qt::PreciseTimer);
  xytimer = new QTimer(this);
  xytimer->setInterval(kXyTimerMs);
  xytimer->start();
  timer1Enabled_ = true;

  ConnectHandlers();
  FormCreate();

  resize(kOuterSize);
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::ConnectHandlers() {
  // A port button's click event comes with its mark, from the user or from
  // code, as on the original platform; unmarking runs nothing.
  for (int n = 1; n <= 3; ++n) {
    connect(PortButton(n), &QRadioButton::toggled, this, [this, n](bool marked) {
      if (marked) PortButtonClick(n);
    });
  }
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  connect(yttimer, &QTimer::timeout, this, &TForm1::yttimerTimer);
  connect(xytimer, &QTimer::timeout, this, &TForm1::xytimerTimer);

  connect(YTBUTTON, &QPushButton::clicked, this, &TForm1::YTBUTTONClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  // Only the user's choice changes the duration; selecting from code is quiet.
  connect(timeyt, &QComboBox::activated, this, &TForm1::timeytChange);
  for (QCheckBox* box : {CH1, CH2, CH3, CH4, CH5, CH6}) {
    connect(box, &QCheckBox::toggled, this, &TForm1::CH1Click);
  }
  ytdiagram->OnPainted = [this](ChartCore&) { ytdiagramPainted(); };

  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
  connect(CHX, &QSlider::valueChanged, this, &TForm1::CHXChange);
  connect(CHY, &QSlider::valueChanged, this, &TForm1::CHYChange);
  connect(XYTIME, &QSlider::valueChanged, this, &TForm1::XYTIMEChange);
  xydiagram->OnPainted = [this](ChartCore&) { xydiagramPainted(); };
}

void TForm1::FormCreate() {
  Timer1->setInterval(
      RefreshIntervalMs(settings_.ReadInt(QStringLiteral("Timer1"), kDefaultRefreshMs)));
  SetTimer1Enabled(timer1Enabled_);
  timeyt->setCurrentIndex(kPresetDurationRow);
  TimeStore = std::make_unique<TimeRecord[]>(kTimeStoreRecords);
  XyStore = std::make_unique<XyRecord[]>(kXyStoreRecords);
  XyStoreCount = 0;
  xytimer->setInterval(kXyTimerMs);
}

void TForm1::FormShow() {
  const int port = settings_.ReadInt(QStringLiteral("COM"), 2);
  if (port >= 1 && port <= 3) PortButtonClick(port);
}

void TForm1::PageControl1Change() {
  SetTimer1Enabled(PageControl1->currentWidget() == TabSheet1);
  if (PageControl1->currentWidget() == TabSheet2) CH1Click();
}

void TForm1::FormClose() {
  SetBreak(false);
}

void TForm1::FormDestroy() {
  // Nothing may reach the stores once they are gone.
  Timer1->stop();
  yttimer->stop();
  xytimer->stop();
  ytdiagram->OnPainted = nullptr;
  xydiagram->OnPainted = nullptr;
  XyStore.reset();
  TimeStore.reset();
}

void TForm1::SetTimer1Enabled(bool on) {
  timer1Enabled_ = on;
  // An interval of 0 means no refresh; a QTimer would fire at every idle.
  if (on && Timer1->interval() > 0) {
    if (!Timer1->isActive()) Timer1->start();
  } else {
    Timer1->stop();
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // The frame is known only once the window manager has framed the window.
  QTimer::singleShot(0, this, &TForm1::FitOuterSize);
  FormShow();
}

void TForm1::FitOuterSize() {
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isNull()) return;
  resize(kOuterSize - frame);
  if (const QScreen* s = screen()) {
    QRect outer(QPoint(), kOuterSize);
    outer.moveCenter(s->availableGeometry().center());
    move(outer.topLeft());
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  // The program ends with the window, but Qt's event loop may still deliver
  // a due tick before it stops; no read cycle may move the lines after the
  // break is released.
  Timer1->stop();
  yttimer->stop();
  xytimer->stop();
  event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Enter presses the recorder page's default button, as in a dialog; keys
  // that the focused control did not take arrive here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QPushButton* button = nullptr;
    if (PageControl1->currentWidget() == TabSheet2) button = YTBUTTON;
    if (PageControl1->currentWidget() == TabSheet3) button = Button2;
    if (button && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quarn
