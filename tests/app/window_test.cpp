#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/overview/overview_page.h"
#include "app/time_recorder/time_page.h"
#include "app/window/form1.h"
#include "app/xy_recorder/xy_page.h"
#include "components/anal.h"
#include "components/chart.h"
#include "components/shape.h"
#include "device/adapter.h"
#include "device/clock.h"
#include "device/line_link.h"
#include "device/simulated_box.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_driver.h"

namespace quarn {
namespace {

using Readings = std::array<int, 6>;

// A window on a simulated box with a fake clock and its own settings file.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    box_.SetConversionMs(0);
  }
  void TearDown() override { QLocale::setDefault(savedLocale_); }

  QString IniPath() const { return dir_.filePath("QUARN610.INI"); }
  void WriteIni(const QByteArray& text) const {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray ReadIni() const {
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
  }
  // Creates the window and shows it, which opens the remembered port.
  std::unique_ptr<TForm1> Start(std::unique_ptr<BoxLink> link) {
    auto form = std::make_unique<TForm1>(IniPath(), std::move(link), LinkMode::Inline);
    form->show();
    return form;
  }
  std::unique_ptr<TForm1> Start() { return Start(std::make_unique<LineLink>(driver_)); }
  static std::string Marks(const TForm1& form) {
    std::string marks;
    for (const QRadioButton* b :
         {form.TabSheet1()->ui().COM1, form.TabSheet1()->ui().COM2, form.TabSheet1()->ui().COM3})
      marks += b->isChecked() ? '1' : '0';
    return marks;
  }
  static std::array<QString, 6> Labels(const TForm1& form) {
    return {form.TabSheet1()->ui().Label1->text(), form.TabSheet1()->ui().Label3->text(),
            form.TabSheet1()->ui().Label5->text(), form.TabSheet1()->ui().Label7->text(),
            form.TabSheet1()->ui().Label9->text(), form.TabSheet1()->ui().Label11->text()};
  }
  static std::array<const TAnal*, 6> Meters(const TForm1& form) {
    return {form.TabSheet1()->ui().Anal1, form.TabSheet1()->ui().Anal2,
            form.TabSheet1()->ui().Anal3, form.TabSheet1()->ui().Anal4,
            form.TabSheet1()->ui().Anal5, form.TabSheet1()->ui().Anal6};
  }
  void SetReadings(const Readings& r) { box_.SetSignal(SimulatedBoxDriver::ConstantSignal(r)); }

  QTemporaryDir dir_;
  FakeClock clock_{1000, 1};
  SimulatedBoxDriver box_{SimulatedBoxDriver::ConstantSignal({512, 512, 512, 512, 512, 512})};
  test::RecordingDriver driver_{box_};
  ScopedClock clockInUse_{&clock_};
  QLocale savedLocale_;
};

TEST_F(Window, FirstStartOpensCom2MarksItAndWritesTheSetting) {
  auto form = Start();
  EXPECT_TRUE(form->Link().PortIsOpen());
  EXPECT_EQ(Marks(*form), "010");
  EXPECT_EQ(ReadIni(), "[Quarn610]\nCOM=2\n");
  // Marking COM2 clicks it once more, nested: the port is opened twice.
  EXPECT_EQ(driver_.opens, 2);
  ASSERT_GE(driver_.calls.size(), 3u);
  const std::vector<std::string> tail(driver_.calls.end() - 3, driver_.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Dtr 0", "Rts 0", "Break 1"}));
}

struct StartCase {
  const char* name;
  QByteArray ini;
  const char* missing;  // port that fails to open, or ""
  const char* marks;
  bool open;
  QByteArray iniAfter;
  int opens;
};

TEST_F(Window, StartOpensTheRememberedPortOrNone) {
  const QByteArray other = "\n[Other]\nCOM=1\n";
  const StartCase cases[] = {
      {"COM1 opens, keeps its mark, written again", "[Quarn610]\nCOM=1" + other, "", "100", true,
       "[Quarn610]\nCOM=1" + other, 1},
      {"COM1 fails: no mark", "[Quarn610]\nCOM=1" + other, "COM1", "000", false,
       "[Quarn610]\nCOM=1" + other, 1},
      {"COM3 fails: Com 1 keeps its first mark", "[Quarn610]\nCOM=3" + other, "COM3", "100", false,
       "[Quarn610]\nCOM=3" + other, 1},
      {"COM2 fails likewise", "[Quarn610]\nCOM=2" + other, "COM2", "100", false,
       "[Quarn610]\nCOM=2" + other, 1},
      {"COM3 opens", "[Quarn610]\nCOM=3" + other, "", "001", true, "[Quarn610]\nCOM=3" + other, 2},
      {"COM 7 opens nothing", "[Quarn610]\nCOM=7" + other, "", "100", false,
       "[Quarn610]\nCOM=7" + other, 0},
      {"COM 0 opens nothing", "[Quarn610]\nCOM=0\n", "", "100", false, "[Quarn610]\nCOM=0\n", 0},
      {"COM -1 opens nothing", "[Quarn610]\nCOM=-1\n", "", "100", false, "[Quarn610]\nCOM=-1\n", 0},
      {"garbage counts as missing: COM2", "[Quarn610]\nCOM=two\n", "", "010", true,
       "[Quarn610]\nCOM=2\n", 2},
      {"other section only: COM2", "[Other]\nCOM=3\n", "", "010", true,
       "[Other]\nCOM=3\n[Quarn610]\nCOM=2\n", 2},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.ini);
    box_.SetMissing("COM1", false);
    box_.SetMissing("COM2", false);
    box_.SetMissing("COM3", false);
    if (*c.missing) box_.SetMissing(c.missing, true);
    driver_.opens = 0;
    auto form = Start();
    EXPECT_EQ(Marks(*form), c.marks);
    EXPECT_EQ(form->Link().PortIsOpen(), c.open);
    EXPECT_EQ(ReadIni(), c.iniAfter);
    EXPECT_EQ(driver_.opens, c.opens);
    form.reset();
  }
}

TEST_F(Window, AFailingPortAfterAGoodOneClosesItMarksNoneAndKeepsTheSetting) {
  {
    auto form = Start();
    ASSERT_EQ(Marks(*form), "010");
    box_.SetMissing("COM3", true);
    driver_.calls.clear();
    QTest::mouseClick(form->TabSheet1()->ui().COM3, Qt::LeftButton);
    EXPECT_EQ(Marks(*form), "000");
    EXPECT_FALSE(form->Link().PortIsOpen());
    EXPECT_EQ(ReadIni(), "[Quarn610]\nCOM=2\n");
    ASSERT_FALSE(driver_.calls.empty());
    EXPECT_EQ(driver_.calls.front(), "Close");
  }
  // The next start opens the first port again.
  auto next = Start();
  EXPECT_TRUE(next->Link().PortIsOpen());
  EXPECT_EQ(Marks(*next), "010");
}

TEST_F(Window, PortButtonsActAsOneRadioGroup) {
  auto form = Start();
  ASSERT_EQ(Marks(*form), "010");

  // The marked button runs no handler.
  driver_.opens = 0;
  QTest::mouseClick(form->TabSheet1()->ui().COM2, Qt::LeftButton);
  EXPECT_EQ(driver_.opens, 0);
  EXPECT_EQ(Marks(*form), "010");

  // Another good port: one opening, its mark, the setting.
  QTest::mouseClick(form->TabSheet1()->ui().COM1, Qt::LeftButton);
  EXPECT_EQ(driver_.opens, 1);
  EXPECT_EQ(Marks(*form), "100");
  EXPECT_TRUE(form->Link().PortIsOpen());
  EXPECT_EQ(ReadIni(), "[Quarn610]\nCOM=1\n");

  // After a failed opening no button is marked; any button then opens again.
  box_.SetMissing("COM3", true);
  QTest::mouseClick(form->TabSheet1()->ui().COM3, Qt::LeftButton);
  ASSERT_EQ(Marks(*form), "000");
  QTest::mouseClick(form->TabSheet1()->ui().COM1, Qt::LeftButton);
  EXPECT_EQ(Marks(*form), "100");
  EXPECT_TRUE(form->Link().PortIsOpen());
}

TEST_F(Window, CreationSetsTimersStoresAndThePresetDuration) {
  WriteIni("[Quarn610]\nCOM=7\n");
  auto form = Start();
  EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabSheet1());
  EXPECT_TRUE(form->TabSheet1()->ui().Timer1->isActive());
  EXPECT_EQ(form->TabSheet1()->ui().Timer1->interval(), 50);
  EXPECT_FALSE(form->TabSheet2()->ui().yttimer->isActive());
  EXPECT_TRUE(form->TabSheet3()->ui().xytimer->isActive());
  EXPECT_EQ(form->TabSheet3()->ui().xytimer->interval(), 100);
  EXPECT_EQ(form->TabSheet2()->ui().timeyt->currentIndex(), 3);
  ASSERT_NE(form->TabSheet2()->TimeStore(), nullptr);
  ASSERT_NE(form->TabSheet3()->XyStore(), nullptr);
  EXPECT_EQ(form->TabSheet3()->XyStoreCount(), 0);
  EXPECT_EQ(form->TabSheet2()->TimeStoreCount(), 0);
  EXPECT_EQ(form->TabSheet2()->ChannelMask(), 0);
  EXPECT_EQ(form->TabSheet3()->CursorX(), -1.0);
  EXPECT_EQ(form->TabSheet3()->CursorY(), -1.0);
  for (int i = 0; i < kTimeStoreRecords; ++i) {
    for (int v : form->TabSheet2()->TimeStore()[i]) ASSERT_EQ(v, 0);
  }
  for (int i = 0; i < kXyStoreRecords; ++i) {
    for (int v : form->TabSheet3()->XyStore()[i]) ASSERT_EQ(v, 0);
  }
  form->FormDestroy();
  EXPECT_EQ(form->TabSheet2()->TimeStore(), nullptr);
  EXPECT_EQ(form->TabSheet3()->XyStore(), nullptr);
  EXPECT_FALSE(form->TabSheet3()->ui().xytimer->isActive());
}

TEST_F(Window, Timer1IntervalFromTheSettingNeverSpins) {
  struct Case {
    const char* value;
    int interval;
    bool active;
  };
  const Case cases[] = {
      {"20", 20, true},
      {"0", 0, false},
      {"-5", 0, false},
      {"3", 10, true},
      {"fast", 50, true},
      {"", 50, true},
      {"99999999999", INT_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteIni(QByteArray("[Quarn610]\nCOM=7\nTimer1=") + c.value + "\n");
    auto form = Start();
    EXPECT_EQ(form->TabSheet1()->ui().Timer1->interval(), c.interval);
    EXPECT_EQ(form->TabSheet1()->ui().Timer1->isActive(), c.active);
    EXPECT_TRUE(form->TabSheet1()->Timer1Enabled());
    // Still no timer after the page comes back.
    form->PageControl1()->setCurrentWidget(form->TabSheet3());
    form->PageControl1()->setCurrentWidget(form->TabSheet1());
    EXPECT_EQ(form->TabSheet1()->ui().Timer1->isActive(), c.active);
  }
}

TEST_F(Window, PageChangesSwitchTimer1AndReReadTheTimePagesBoxes) {
  auto form = Start();
  const auto page = [&](QWidget* sheet) { form->PageControl1()->setCurrentWidget(sheet); };
  // Boxes changed without their click handler: only the page change reads them.
  const auto untick = [](QCheckBox* box) {
    const QSignalBlocker quiet(box);
    box->setChecked(false);
  };
  untick(form->TabSheet2()->ui().CH3);
  page(form->TabSheet3());
  EXPECT_EQ(form->TabSheet2()->ChannelMask(), 0);
  EXPECT_FALSE(form->TabSheet1()->ui().Timer1->isActive());
  EXPECT_FALSE(form->TabSheet1()->Timer1Enabled());
  EXPECT_TRUE(form->TabSheet3()->ui().xytimer->isActive());
  page(form->TabSheet2());
  EXPECT_FALSE(form->TabSheet1()->ui().Timer1->isActive());
  EXPECT_EQ(form->TabSheet2()->ChannelMask(), 0b111011);
  untick(form->TabSheet2()->ui().CH6);
  page(form->TabSheet1());
  EXPECT_EQ(form->TabSheet2()->ChannelMask(), 0b111011);
  EXPECT_TRUE(form->TabSheet1()->ui().Timer1->isActive());
  EXPECT_TRUE(form->TabSheet1()->Timer1Enabled());
  EXPECT_TRUE(form->TabSheet3()->ui().xytimer->isActive());
  EXPECT_FALSE(form->TabSheet2()->ui().yttimer->isActive());
  page(form->TabSheet2());
  EXPECT_EQ(form->TabSheet2()->ChannelMask(), 0b011011);
}

TEST_F(Window, ClosingReleasesTheBreakAndNothingElse) {
  auto form = Start();
  ASSERT_TRUE(form->Link().PortIsOpen());
  // Timers due at once: the event loop runs until the program has ended,
  // and no tick may touch the lines after the break is released.
  form->TabSheet3()->ui().xytimer->start(0);
  form->TabSheet1()->ui().Timer1->start(0);
  driver_.calls.clear();
  form->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(driver_.calls, std::vector<std::string>{"Break 0"});
  EXPECT_TRUE(form->Link().PortIsOpen());
}

struct LabelCase {
  int raw;
  std::array<const char*, 6> texts;
};

TEST_F(Window, OverviewShowsEveryTerminalInVoltsWithTheUsersSeparator) {
  const LabelCase cases[] = {
      {512, {" 0.00 V", " 5.00 V", " 0.00 V", " 0.00 V", " 5.00 V", " 0.00 V"}},
      {0, {"-5.01 V", " 0.00 V", "-10.02 V", "-10.02 V", " 0.00 V", "-5.01 V"}},
      {1023, {" 5.00 V", "10.00 V", "10.00 V", "10.00 V", "10.00 V", " 5.00 V"}},
  };
  auto form = Start();
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    for (const LabelCase& c : cases) {
      SCOPED_TRACE(QString("%1 raw %2").arg(locale.name()).arg(c.raw).toStdString());
      SetReadings({c.raw, c.raw, c.raw, c.raw, c.raw, c.raw});
      form->TabSheet1()->Timer1Timer();
      const auto labels = Labels(*form);
      const auto meters = Meters(*form);
      const QLabel* widgets[] = {form->TabSheet1()->ui().Label1, form->TabSheet1()->ui().Label3,
                                 form->TabSheet1()->ui().Label5, form->TabSheet1()->ui().Label7,
                                 form->TabSheet1()->ui().Label9, form->TabSheet1()->ui().Label11};
      for (int i = 0; i < 6; ++i) {
        QString expected = QString::fromLatin1(c.texts[i]);
        expected.replace('.', locale.decimalPoint());
        EXPECT_EQ(labels[i], expected) << "terminal " << i + 2;
        EXPECT_EQ(meters[i]->Value(), c.raw) << "terminal " << i + 2;
        EXPECT_EQ(widgets[i]->geometry().x() + widgets[i]->width(), 193) << "terminal " << i + 2;
      }
    }
  }
}

TEST_F(Window, EachTerminalGetsItsOwnReading) {
  auto form = Start();
  SetReadings({0, 100, 200, 300, 400, 1023});
  form->TabSheet1()->Timer1Timer();
  const auto meters = Meters(*form);
  const Readings expected{0, 100, 200, 300, 400, 1023};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(meters[i]->Value(), expected[i]) << "terminal " << i + 2;
  EXPECT_EQ(Labels(*form)[0], "-5.01 V");
  EXPECT_EQ(Labels(*form)[5], " 5.00 V");
}

TEST_F(Window, AnUnchangedReadingDoesNotRepaintItsMeter) {
  auto form = Start();
  SetReadings({512, 512, 512, 512, 512, 512});
  form->TabSheet1()->Timer1Timer();
  std::array<int, 6> before{};
  const auto meters = Meters(*form);
  for (int i = 0; i < 6; ++i) before[i] = meters[i]->PaintCount();
  const auto labels = Labels(*form);

  SetReadings({512, 512, 600, 512, 512, 512});
  form->TabSheet1()->Timer1Timer();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(meters[i]->PaintCount(), before[i] + (i == 2 ? 1 : 0)) << "terminal " << i + 2;
  }
  EXPECT_EQ(Labels(*form)[0], labels[0]);
  EXPECT_NE(Labels(*form)[2], labels[2]);
}

TEST_F(Window, WithoutAPortTheOverviewKeepsItsFirstState) {
  WriteIni("[Quarn610]\nCOM=7\n");
  auto form = Start();
  driver_.calls.clear();
  form->TabSheet1()->Timer1Timer();
  EXPECT_TRUE(driver_.calls.empty());
  const std::array<QString, 6> initial{"Label1", "Label3", "Label3", "Label3", "Label3", "Label1"};
  EXPECT_EQ(Labels(*form), initial);
  for (const TAnal* meter : Meters(*form)) EXPECT_EQ(meter->Value(), 0);
}

// A port the command line found unable to carry the box (an adapter without
// CTS, or one whose break fails) does not open: the window says nothing, does
// not mark it and shows no readings from it.
TEST_F(Window, APortThatCannotCarryTheBoxIsNotHeldAndShowsNothing) {
  class NoBreak final : public ForwardingLineDriver {
   public:
    using ForwardingLineDriver::ForwardingLineDriver;
    bool SetBreak(int, bool) override { return false; }
  };
  NoBreak noBreak(driver_);
  CarryGuard withoutCts(driver_);
  withoutCts.RefuseNoCts("COM2");
  CarryGuard withoutBreak(noBreak);
  const std::pair<CarryGuard*, OpenStatus> guards[] = {{&withoutCts, OpenStatus::NoCts},
                                                       {&withoutBreak, OpenStatus::NoBreak}};
  for (const auto& [guard, refusal] : guards) {
    SetReadings({700, 700, 700, 700, 700, 700});
    auto link = std::make_unique<LineLink>(*guard);
    const LineLink& refusing = *link;
    auto form = Start(std::move(link));
    EXPECT_FALSE(form->Link().PortIsOpen());
    EXPECT_EQ(Marks(*form), "100");  // COM1's first mark, as for any port that fails
    EXPECT_EQ(refusing.port().LastOpenStatus(), refusal);
    form->TabSheet1()->Timer1Timer();
    for (const TAnal* meter : Meters(*form)) EXPECT_EQ(meter->Value(), 0);
  }
}

// The adapter is pulled during a time and an XY recording and plugged in
// again: its button loses the mark and gets it back, the recordings keep what
// they had, keep nothing while the device is away (no zeros) and go on, the
// time recording with the gap in its times.
TEST_F(Window, AnAdapterPulledDuringARecordingIsTakenBackAndTheRunGoesOn) {
  auto form = Start();
  ASSERT_EQ(Marks(*form), "010");
  TTimePage& page = *form->TabSheet2();
  form->PageControl1()->setCurrentWidget(&page);
  page.ui().YTBUTTON->click();  // ten seconds, a sample every 20 ms
  const std::uint32_t base = clock_.Peek();
  const auto tickAt = [&](std::uint32_t ms) {
    clock_.Set(base + ms);
    page.yttimerTimer();
  };
  SetReadings({100, 200, 300, 400, 500, 600});
  tickAt(0);
  tickAt(20);
  ASSERT_EQ(page.TimeStoreCount(), 2);
  TXyPage& xy = *form->TabSheet3();
  xy.ui().Button2->click();  // an XY recording as well
  xy.xytimerTimer();
  ASSERT_EQ(xy.XyStoreCount(), 1);
  const std::vector<TimeRecord> before(page.TimeStore(), page.TimeStore() + 2);
  const auto labels = Labels(*form);

  box_.SetMissing("COM2", true);
  tickAt(40);  // this reading finds the device gone
  EXPECT_EQ(Marks(*form), "000");
  EXPECT_FALSE(form->Link().PortIsOpen());
  EXPECT_EQ(ReadIni(), "[Quarn610]\nCOM=2\n");
  for (std::uint32_t ms : {60u, 500u, 1000u}) tickAt(ms);
  EXPECT_EQ(page.TimeStoreCount(), 2);
  EXPECT_EQ(page.ui().YTBUTTON->text(), QStringLiteral("&Stop"));
  form->TabSheet1()->Timer1Timer();
  EXPECT_EQ(Labels(*form), labels);
  xy.xytimerTimer();
  EXPECT_EQ(xy.XyStoreCount(), 1);
  EXPECT_EQ(xy.CursorX(), 100.0);

  // Back, and a second after it went: opened as at start-up, marked again
  // (the setting stays), and the tick keeps the reading it asked for.
  box_.SetMissing("COM2", false);
  SetReadings({900, 800, 700, 600, 500, 400});
  const int opens = driver_.opens;
  tickAt(1100);
  EXPECT_EQ(driver_.opens, opens + 1);
  EXPECT_EQ(Marks(*form), "010");
  EXPECT_TRUE(form->Link().PortIsOpen());
  EXPECT_EQ(ReadIni(), "[Quarn610]\nCOM=2\n");
  ASSERT_EQ(page.TimeStoreCount(), 3);
  EXPECT_EQ(std::vector<TimeRecord>(page.TimeStore(), page.TimeStore() + 2), before);
  EXPECT_EQ(page.TimeStore()[2][1], 900);
  EXPECT_EQ(page.TimeStore()[2][6], 400);
  EXPECT_GE(page.TimeStore()[2][7], 1100);  // the gap shows in the times
  tickAt(1300);
  EXPECT_EQ(page.TimeStoreCount(), 4);
  xy.xytimerTimer();
  EXPECT_EQ(xy.XyStoreCount(), 2);
  EXPECT_EQ(xy.CursorX(), 900.0);
}

// A box that never signals ready (its cable loose at the adapter) shows
// nothing, and is read only once a second until it answers again.
TEST_F(Window, ASilentBoxShowsNothingAndIsReadOnceASecond) {
  auto form = Start();
  SetReadings({700, 700, 700, 700, 700, 700});
  form->TabSheet1()->Timer1Timer();
  const auto labels = Labels(*form);

  box_.SetConversionMs(60000);  // DSR stays low through every wait
  SetReadings({100, 100, 100, 100, 100, 100});
  form->TabSheet1()->Timer1Timer();
  EXPECT_EQ(Labels(*form), labels);
  EXPECT_EQ(Meters(*form)[0]->Value(), 700);
  driver_.calls.clear();
  clock_.Advance(500);
  form->TabSheet1()->Timer1Timer();
  EXPECT_TRUE(driver_.calls.empty());

  box_.SetConversionMs(0);
  clock_.Advance(600);
  form->TabSheet1()->Timer1Timer();
  EXPECT_FALSE(driver_.calls.empty());
  EXPECT_EQ(Meters(*form)[0]->Value(), 100);
}

// The window as its layout tables describe it: the texts are the program's
// own, and the places are where the pages' handlers and the user expect them.
TEST_F(Window, ControlsCarryTheirTextsPlacesAndFirstStates) {
  WriteIni("[Quarn610]\nCOM=7\n");
  auto form = Start();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Testprogramm für das Quarn 6/10"));
  ASSERT_EQ(form->PageControl1()->count(), 3);
  EXPECT_EQ(form->PageControl1()->tabText(0), QStringLiteral("&Übersicht"));
  EXPECT_EQ(form->PageControl1()->tabText(1), QStringLiteral("&Zeit-Diagramm"));
  EXPECT_EQ(form->PageControl1()->tabText(2), QStringLiteral("&XY-Diagramm"));

  struct Control {
    const QWidget* widget;
    QRect place;  // an empty size: only the top left corner is given
    const char* text;
    const char* hint;
  };
  const auto text = [](const QWidget* w) -> QString {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return QString();
  };
  const Control controls[] = {
      {form->TabSheet1()->ui().Label13, {152, 16, 0, 0}, "Quarn 6/10", ""},
      {form->TabSheet1()->ui().Label15, {149, 13, 0, 0}, "Quarn 6/10", ""},
      {form->TabSheet1()->ui().GroupBox1, {4, 8, 81, 73}, "Anschluss", ""},
      {form->TabSheet1()->ui().COM1, {8, 16, 57, 17}, "Com &1", "Quarn an COM 1 angeschlossen"},
      {form->TabSheet1()->ui().COM2, {8, 32, 57, 17}, "Com &2", "Quarn an COM 2 angeschlossen"},
      {form->TabSheet1()->ui().COM3, {8, 48, 57, 17}, "Com &3", "Quarn an COM 3 angeschlossen"},
      {form->TabSheet1()->ui().Panel1, {0, 88, 201, 161}, "", ""},
      {form->TabSheet1()->ui().Panel2, {208, 88, 201, 161}, "", ""},
      {form->TabSheet1()->ui().Panel3, {416, 88, 201, 161}, "", ""},
      {form->TabSheet1()->ui().Panel4, {2, 256, 201, 161}, "", ""},
      {form->TabSheet1()->ui().Panel5, {208, 256, 201, 161}, "", ""},
      {form->TabSheet1()->ui().Panel6, {416, 256, 201, 161}, "", ""},
      {form->TabSheet1()->ui().Label2, {8, 8, 55, 13}, "Klemme 2", ""},
      {form->TabSheet1()->ui().Label4, {8, 8, 55, 13}, "Klemme 3", ""},
      {form->TabSheet1()->ui().Label6, {8, 8, 55, 13}, "Klemme 4", ""},
      {form->TabSheet1()->ui().Label8, {8, 8, 55, 13}, "Klemme 5", ""},
      {form->TabSheet1()->ui().Label10, {8, 8, 55, 13}, "Klemme 6", ""},
      {form->TabSheet1()->ui().Label12, {8, 8, 55, 13}, "Klemme 7", ""},
      {form->TabSheet1()->ui().Anal1, {8, 24, 185, 129}, "", ""},
      {form->TabSheet1()->ui().Shape1, {8, 23, 185, 2}, "", ""},
      {form->TabSheet2()->ui().YTBUTTON, {4, 4, 73, 25}, "&Start", "Start/Stop der Messung"},
      {form->TabSheet2()->ui().SpeedButton1, {80, 4, 25, 25}, "", "Kopieren als Text"},
      {form->TabSheet2()->ui().timeyt, {108, 7, 114, 21}, "", "Messdauer"},
      {form->TabSheet2()->ui().CH1, {232, 8, 41, 17}, "K&2", "Klemme 2: -5V..+5V"},
      {form->TabSheet2()->ui().CH2, {280, 8, 41, 17}, "K&3", "Klemme 3: 0V..+10V"},
      {form->TabSheet2()->ui().CH3, {328, 8, 41, 17}, "K&4", "Klemme 4: -10V..+10V"},
      {form->TabSheet2()->ui().CH4, {376, 8, 41, 17}, "K&5", "Klemme 5: -10V..+10V"},
      {form->TabSheet2()->ui().CH5, {432, 8, 41, 17}, "K&6", "Klemme 6: 0V..+10V"},
      {form->TabSheet2()->ui().CH6, {480, 8, 41, 17}, "K&7", "Klemme 7: -5V..+5V"},
      {form->TabSheet2()->ui().Label16, {533, 9, 0, 0}, "Klemmen", ""},
      {form->TabSheet3()->ui().Button2, {4, 4, 73, 25}, "&Start", "Stat/Stop einer Messung"},
      {form->TabSheet3()->ui().SpeedButton3, {80, 4, 25, 25}, "", "Kopieren als Text"},
      {form->TabSheet3()->ui().Label17, {120, 8, 0, 0}, "X:", ""},
      {form->TabSheet3()->ui().CHX, {132, 0, 97, 33}, "", "Kanal der X-Achse"},
      {form->TabSheet3()->ui().Label18, {236, 8, 0, 0}, "Y:", ""},
      {form->TabSheet3()->ui().CHY, {248, 0, 97, 33}, "", "Kanal der Y-Achse"},
      {form->TabSheet3()->ui().Label19, {348, 12, 0, 0}, "Speed:", ""},
      {form->TabSheet3()->ui().XYTIME, {384, 0, 97, 33}, "", "Meßfolge: Langsam-Schnell"},
      {form->TabSheet3()->ui().xygauge, {484, 12, 133, 13}, "", "Meßpunktspeicher"},
      {form->TabSheet3()->ui().Shape8, {0, 4, 4, 25}, "", ""},
      {form->TabSheet3()->ui().Shape7, {384, -4, 29, 4}, "", ""},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(text(c.widget).toStdString() + " " + c.widget->toolTip().toStdString());
    if (c.place.isEmpty())
      EXPECT_EQ(c.widget->pos(), c.place.topLeft());
    else
      EXPECT_EQ(c.widget->geometry(), c.place);
    EXPECT_EQ(text(c.widget), QString::fromUtf8(c.text));
    EXPECT_EQ(c.widget->toolTip(), QString::fromUtf8(c.hint));
  }
  EXPECT_EQ(form->TabSheet2()->ui().Panel7->height(), 33);
  EXPECT_EQ(form->TabSheet3()->ui().Panel8->height(), 33);
  EXPECT_EQ(form->TabSheet1()->ui().GroupBox1->toolTip(), QString());

  // First states.
  for (const QCheckBox* box :
       {form->TabSheet2()->ui().CH1, form->TabSheet2()->ui().CH2, form->TabSheet2()->ui().CH3,
        form->TabSheet2()->ui().CH4, form->TabSheet2()->ui().CH5, form->TabSheet2()->ui().CH6})
    EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(form->TabSheet2()->ui().timeyt->isEditable());
  ASSERT_EQ(form->TabSheet2()->ui().timeyt->count(), 23);
  EXPECT_EQ(form->TabSheet2()->ui().timeyt->currentText(), QStringLiteral("10 Sekunden"));
  EXPECT_TRUE(form->TabSheet2()->ui().YTBUTTON->isDefault());
  EXPECT_TRUE(form->TabSheet3()->ui().Button2->isDefault());
  const struct {
    const QSlider* bar;
    int min, max, position;
  } bars[] = {{form->TabSheet3()->ui().CHX, 2, 7, 2},
              {form->TabSheet3()->ui().CHY, 2, 7, 7},
              {form->TabSheet3()->ui().XYTIME, 0, 4, 3}};
  for (const auto& b : bars) {
    EXPECT_EQ(b.bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(b.bar->minimum(), b.min);
    EXPECT_EQ(b.bar->maximum(), b.max);
    EXPECT_EQ(b.bar->value(), b.position);
    EXPECT_EQ(b.bar->pageStep(), 1);
    EXPECT_EQ(b.bar->tickInterval(), 1);
    EXPECT_EQ(b.bar->tickPosition(), QSlider::TicksAbove);
  }
  EXPECT_EQ(form->TabSheet3()->ui().xygauge->minimum(), 0);
  EXPECT_EQ(form->TabSheet3()->ui().xygauge->maximum(), 100);
  EXPECT_EQ(form->TabSheet3()->ui().Shape8->BrushColor(), clBtnFace);
  EXPECT_EQ(form->TabSheet3()->ui().Shape8->PenColor(), clBtnFace);

  const struct {
    const ChartCore* chart;
    TColor point, line;
    const char *captionX, *captionY;
    double xmin, xmax, ymin, ymax;
  } charts[] = {
      {form->TabSheet2()->ui().ytdiagram, clMaroon, clWhite, "t in s", "U in V", 0, 10, -10, 10},
      {form->TabSheet3()->ui().xydiagram, 0x80FFFF, clGreen, "KL2 in V", "KL7 in V", -5, 5, -5, 5},
  };
  for (const auto& c : charts) {
    SCOPED_TRACE(c.captionX);
    EXPECT_EQ(c.chart->Color(), clNavy);
    EXPECT_EQ(c.chart->ColorGrid(), clGray);
    EXPECT_EQ(c.chart->ColorText(), clSilver);
    EXPECT_EQ(c.chart->ColorPoint(), c.point);
    EXPECT_EQ(c.chart->ColorLine(), c.line);
    EXPECT_FALSE(c.chart->Sample());
    EXPECT_EQ(c.chart->CaptionX(), QString::fromLatin1(c.captionX));
    EXPECT_EQ(c.chart->CaptionY(), QString::fromLatin1(c.captionY));
    EXPECT_EQ(c.chart->Caption(), QStringLiteral("Titel"));
    EXPECT_EQ(c.chart->Xmin(), c.xmin);
    EXPECT_EQ(c.chart->Xmax(), c.xmax);
    EXPECT_EQ(c.chart->Xdiv(), 0);
    EXPECT_EQ(c.chart->Ymin(), c.ymin);
    EXPECT_EQ(c.chart->Ymax(), c.ymax);
    EXPECT_EQ(c.chart->Ydiv(), 0);
  }

  // The tab order on the XY page's tool bar.
  form->PageControl1()->setCurrentWidget(form->TabSheet3());
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->TabSheet3()->ui().Button2->setFocus();
  for (const QWidget* next : {static_cast<QWidget*>(form->TabSheet3()->ui().CHX),
                              static_cast<QWidget*>(form->TabSheet3()->ui().CHY),
                              static_cast<QWidget*>(form->TabSheet3()->ui().XYTIME)}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST_F(Window, EnterPressesTheRecorderPagesDefaultButton) {
  WriteIni("[Quarn610]\nCOM=7\n");
  auto form = Start();
  QSignalSpy time(form->TabSheet2()->ui().YTBUTTON, &QPushButton::clicked);
  QSignalSpy xy(form->TabSheet3()->ui().Button2, &QPushButton::clicked);

  form->PageControl1()->setCurrentWidget(form->TabSheet2());
  QTest::keyClick(form->TabSheet2()->ui().CH3, Qt::Key_Return);
  QTest::keyClick(form->TabSheet2()->ui().timeyt, Qt::Key_Enter);
  EXPECT_EQ(time.count(), 2);

  form->PageControl1()->setCurrentWidget(form->TabSheet3());
  QTest::keyClick(form->TabSheet3()->ui().CHX, Qt::Key_Return);
  EXPECT_EQ(xy.count(), 1);

  // The overview page has no default button.
  form->PageControl1()->setCurrentWidget(form->TabSheet1());
  QTest::keyClick(form->TabSheet1()->ui().COM1, Qt::Key_Return);
  EXPECT_EQ(time.count(), 2);
  EXPECT_EQ(xy.count(), 1);

  // A disabled default button is not pressed.
  form->PageControl1()->setCurrentWidget(form->TabSheet2());
  form->TabSheet2()->ui().YTBUTTON->setEnabled(false);
  QTest::keyClick(form->TabSheet2()->ui().CH3, Qt::Key_Return);
  EXPECT_EQ(time.count(), 2);
}

TEST_F(Window, AltLettersReachPagesAndButtons) {
  WriteIni("[Quarn610]\nCOM=7\n");
  auto form = Start();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  QTest::keyClick(form.get(), Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabSheet2());
  EXPECT_FALSE(form->TabSheet1()->ui().Timer1->isActive());
  QTest::keyClick(form.get(), Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabSheet3());
  QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(form->TabSheet3()->ui().Button2->isDown());  // pressed; the click follows
  QTest::keyClick(form.get(), Qt::Key_Udiaeresis, Qt::AltModifier);
  EXPECT_EQ(form->PageControl1()->currentWidget(), form->TabSheet1());
  EXPECT_TRUE(form->TabSheet1()->ui().Timer1->isActive());
  QTest::keyClick(form.get(), Qt::Key_3, Qt::AltModifier);
  EXPECT_TRUE(form->TabSheet1()->ui().COM3->hasFocus());
  EXPECT_TRUE(form->TabSheet1()->ui().COM3->isDown());
}

}  // namespace
}  // namespace quarn
