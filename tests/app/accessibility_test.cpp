#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/overview/overview_page.h"
#include "app/time_recorder/time_page.h"
#include "app/window/main_window.h"
#include "app/xy_recorder/xy_page.h"
#include "components/accessible.h"
#include "components/analog_meter.h"
#include "components/chart.h"
#include "components/shape.h"
#include "device/clock.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"
#include "tests/support/fake_clock.h"

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace quarn {
namespace {

// The window on a simulated box with constant readings, read inline, in a
// German locale.
class Accessible : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    box_.SetConversionMs(0);
    window_ = std::make_unique<MainWindow>(dir_.filePath(QStringLiteral("QUARN610.INI")),
                                           std::make_unique<LineLink>(box_), LinkMode::Inline);
    window_->show();  // opens COM2 on the box
    window_->xyPage()->ui().sampleTimer->stop();
    window_->overviewPage()->StopTimer();
  }
  void TearDown() override {
    window_.reset();
    QLocale::setDefault(savedLocale_);
  }

  void ShowReadings(const std::array<int, 6>& raw) {
    box_.SetSignal(SimulatedBoxDriver::ConstantSignal(raw));
    window_->overviewPage()->RequestReading();
  }
  const OverviewPage::Ui& Overview() const { return window_->overviewPage()->ui(); }
  static QAccessibleInterface* Of(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
  }

  QTemporaryDir dir_;
  FakeClock clock_{1000, 1};
  SimulatedBoxDriver box_{SimulatedBoxDriver::ConstantSignal({512, 512, 512, 512, 512, 512})};
  ScopedClock clockInUse_{&clock_};
  QLocale savedLocale_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(Accessible, MetersSayTheirTerminalAndTheVoltsTheOverviewShows) {
  // 915 is 3.94 V on terminal 2; the others at mid scale.
  ShowReadings({915, 512, 0, 1023, 512, 512});
  const char* names[] = {"Klemme 2", "Klemme 3", "Klemme 4", "Klemme 5", "Klemme 6", "Klemme 7"};
  const char* values[] = {"3,94 V", "5,00 V", "-10,02 V", "10,00 V", "5,00 V", "0,00 V"};
  const double ranges[][2] = {{-5, 5}, {0, 10}, {-10, 10}, {-10, 10}, {0, 10}, {-5, 5}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    QAccessibleInterface* meter = Of(Overview().meters[i]);
    ASSERT_NE(meter, nullptr);
    // A role that AT-SPI and UI Automation both announce with its value.
    EXPECT_EQ(meter->role(), QAccessible::ProgressBar);
    EXPECT_EQ(meter->text(QAccessible::Name), QString::fromUtf8(names[i]));
    EXPECT_EQ(meter->text(QAccessible::Value), QString::fromUtf8(values[i]));
    EXPECT_EQ(meter->text(QAccessible::Value), Overview().valueLabels[i]->text().trimmed());
    QAccessibleValueInterface* value = meter->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(value->currentValue().toDouble(),
                QLocale().toDouble(QString::fromUtf8(values[i]).chopped(2)), 0.005);
    EXPECT_EQ(value->minimumValue().toDouble(), ranges[i][0]);
    EXPECT_EQ(value->maximumValue().toDouble(), ranges[i][1]);
    // The meter is read on the way through the page and never read-only
    // text the user could change.
    EXPECT_TRUE(meter->state().focusable);
  }
}

// Offscreen, Qt has no active accessibility and drops its events before any
// update handler; the meter's signal goes out with each of them.
TEST_F(Accessible, AMeterAnnouncesANewValueOncePerShownChange) {
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (AnalogMeter* meter : Overview().meters)
    spies.push_back(std::make_unique<QSignalSpy>(meter, &AnalogMeter::SpokenValueChanged));
  const auto counts = [&spies] {
    std::string counts;
    for (const auto& spy : spies) counts += std::to_string(spy->count());
    return counts;
  };

  ShowReadings({915, 512, 512, 512, 512, 512});
  EXPECT_EQ(counts(), "111111");  // every meter from no value to its first
  EXPECT_NEAR(spies[0]->at(0).at(0).toDouble(), 3.94, 0.005);
  EXPECT_EQ(spies[0]->at(0).at(1).toString(), QStringLiteral("3,94 V"));

  // The same texts again: silence, however often the overview refreshes.
  for (int refresh = 0; refresh < 3; ++refresh) ShowReadings({915, 512, 512, 512, 512, 512});
  EXPECT_EQ(counts(), "111111");

  // One terminal changes: one announcement, from its meter, of what it says.
  ShowReadings({915, 512, 512, 612, 512, 512});
  EXPECT_EQ(counts(), "111211");
  EXPECT_EQ(spies[3]->at(1).at(1).toString(), QStringLiteral("1,96 V"));
  EXPECT_EQ(Of(Overview().meters[3])->text(QAccessible::Value), QStringLiteral("1,96 V"));

  // A silent box shows nothing new and announces nothing.
  box_.SetConversionMs(60000);
  window_->overviewPage()->RequestReading();
  EXPECT_EQ(counts(), "111211");
}

TEST_F(Accessible, EveryControlHasAName) {
  struct Named {
    QWidget* control;
    QAccessible::Role role;
    const char* name;
  };
  const TimePage::Ui& time = window_->timePage()->ui();
  const XyPage::Ui& xy = window_->xyPage()->ui();
  const Named named[] = {
      {Overview().portButtons[1], QAccessible::RadioButton, "Com 2"},
      {Overview().portGroup, QAccessible::Grouping, "Anschluss"},
      {Overview().meterPanels[5], QAccessible::Border, "Klemme 7"},
      {Overview().colorBars[0], QAccessible::Client, "Farbe der Klemme 2"},
      {time.startButton, QAccessible::Button, "Start"},
      {time.copyButton, QAccessible::Button, "Kopieren als Text"},
      {time.channelBoxes[0], QAccessible::CheckBox, "K2"},
      {time.chart, QAccessible::Chart, "Zeit-Diagramm"},
      {xy.copyButton, QAccessible::Button, "Kopieren als Text"},
      {xy.xChannel, QAccessible::Slider, "X-Kanal"},
      {xy.yChannel, QAccessible::Slider, "Y-Kanal"},
      {xy.speedSlider, QAccessible::Slider, "Speed"},
      {xy.storeGauge, QAccessible::ProgressBar, "Meßpunktspeicher"},
      {xy.recordingIndicator, QAccessible::Client, "Aufnahmeanzeige"},
      {xy.chart, QAccessible::Chart, "XY-Diagramm"},
  };
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    QAccessibleInterface* iface = Of(n.control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), n.role);
    EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(n.name));
  }

  // And nothing in the window that shows something or takes the focus goes
  // unnamed; the containers (pages, tool bars' layouts, the tab stack) are
  // only the way there.
  const auto containers = {QAccessible::Client, QAccessible::LayeredPane, QAccessible::Pane,
                           QAccessible::PageTabList, QAccessible::Window};
  for (QWidget* widget : window_->findChildren<QWidget*>()) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface || widget->isWindow()) continue;
    const bool container =
        std::find(containers.begin(), containers.end(), iface->role()) != containers.end();
    const bool drawn = qobject_cast<GraphicControl*>(widget) != nullptr;
    if (container && !drawn) continue;
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString()
        << " role " << iface->role();
  }
}

TEST_F(Accessible, ChartsDescribeTheirAxesAndPoints) {
  QAccessibleInterface* time = Of(window_->timePage()->ui().chart);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->text(QAccessible::Description),
            QStringLiteral("t in s von 0 bis 10, U in V von -10 bis 10, 0 Messpunkte"));

  // A recording on the XY page: its points are counted, as drawn.
  XyPage& xy = *window_->xyPage();
  window_->tabs()->setCurrentWidget(&xy);
  xy.ui().startButton->click();
  for (int tick = 0; tick < 5; ++tick) {
    box_.SetSignal(SimulatedBoxDriver::ConstantSignal({500 + tick, 512, 512, 512, 512, 512}));
    xy.RequestReading();
  }
  ASSERT_GT(xy.StoreCount(), 1);
  QAccessibleInterface* chart = Of(xy.ui().chart);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->text(QAccessible::Description),
            QStringLiteral("KL2 in V von -5 bis 5, KL7 in V von -5 bis 5, %1 Messpunkte")
                .arg(xy.StoreCount()));
}

// The names met on the way from the tab bar, Tab by Tab, until it comes
// round again.
std::vector<std::string> TabRound(MainWindow& window) {
  window.tabs()->tabBar()->setFocus(Qt::TabFocusReason);
  std::vector<std::string> names;
  for (int step = 0; step < 20; ++step) {
    QWidget* focus = window.focusWidget();
    if (!focus) break;
    names.push_back(
        QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name).toStdString());
    if (step > 0 && focus == window.tabs()->tabBar()) break;
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  return names;
}

TEST_F(Accessible, TabGoesThroughEachPageInReadingOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    QWidget* page;
    Names names;
  };
  const Case cases[] = {
      {window_->overviewPage(),
       {"Übersicht", "Com 2", "Klemme 2", "Klemme 3", "Klemme 4", "Klemme 5", "Klemme 6",
        "Klemme 7", "Übersicht"}},
      {window_->timePage(),
       {"Zeit-Diagramm", "Start", "Kopieren als Text", "10 Sekunden", "K2", "K3", "K4", "K5", "K6",
        "K7", "Zeit-Diagramm", "Zeit-Diagramm"}},
      {window_->xyPage(),
       {"XY-Diagramm", "Start", "Kopieren als Text", "X-Kanal", "Y-Kanal", "Speed", "XY-Diagramm",
        "XY-Diagramm"}},
  };
  for (const Case& c : cases) {
    window_->tabs()->setCurrentWidget(c.page);
    EXPECT_EQ(TabRound(*window_), c.names);
  }
  // Back from the first meter to the marked port, whichever it is.
  QTest::mouseClick(Overview().portButtons[2], Qt::LeftButton);
  window_->tabs()->setCurrentWidget(window_->overviewPage());
  Overview().meters[0]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Overview().meters[0], Qt::Key_Backtab);
  EXPECT_EQ(window_->focusWidget(), Overview().portButtons[2]);
}

// The focus frame is drawn over the chart on screen, never into its picture,
// which the page saves and copies; without the focus the screen is as before.
TEST_F(Accessible, TheFocusFrameStaysOutOfThePicture) {
  window_->tabs()->setCurrentWidget(window_->timePage());
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  TimeChart* chart = window_->timePage()->ui().chart;
  window_->timePage()->ui().startButton->setFocus();
  const QImage picture = window_->timePage()->ChartPicture();
  const QImage screen = chart->grab().toImage();

  // The frame shows once the keyboard has moved the focus.
  window_->timePage()->ui().channelBoxes[5]->setFocus();
  QTest::keyClick(window_->timePage()->ui().channelBoxes[5], Qt::Key_Tab);
  ASSERT_TRUE(chart->hasFocus());
  EXPECT_EQ(window_->timePage()->ChartPicture(), picture);
  EXPECT_NE(chart->grab().toImage(), screen);

  window_->timePage()->ui().startButton->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(chart->grab().toImage(), screen);
}

// The chart's menu from the keyboard: the actions of the menu the right
// button opens, or nothing.
QStringList MenuFromKey(QWidget* chart, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QStringList shown;
  // The menu runs its own loop; it is read and closed from inside it.
  QTimer::singleShot(0, chart, [&shown] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (const QAction* action : menu->actions()) shown << action->text();
      menu->close();
    }
  });
  QTest::keyClick(chart, key, modifiers);
  QCoreApplication::processEvents();  // the timer, when no menu ran a loop
  return shown;
}

TEST_F(Accessible, TheChartMenuOpensWithTheMenuKeyAndShiftF10) {
  const QStringList menu = {QStringLiteral("Daten speichern …"), QStringLiteral("Bild speichern …"),
                            QStringLiteral("Bild kopieren"), QStringLiteral("Aufnahme öffnen …")};
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const Case cases[] = {
      {Qt::Key_Menu, Qt::NoModifier, true},
      {Qt::Key_F10, Qt::ShiftModifier, true},
      {Qt::Key_F10, Qt::NoModifier, false},
      {Qt::Key_F10, Qt::ControlModifier, false},
  };
  for (QWidget* chart : {static_cast<QWidget*>(window_->timePage()->ui().chart),
                         static_cast<QWidget*>(window_->xyPage()->ui().chart)}) {
    window_->tabs()->setCurrentWidget(chart->parentWidget());
    chart->setFocus(Qt::TabFocusReason);
    for (const Case& c : cases) {
      SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
      EXPECT_EQ(MenuFromKey(chart, c.key, c.modifiers), c.opens ? menu : QStringList());
    }
  }
}

TEST(ChartDescription, NumbersInTheLocaleAndOnePointInTheSingular) {
  struct Case {
    QLocale locale;
    double xMax;
    int points;
    const char* text;
  };
  const Case cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), 0.5, 1,
       "t in min von 0 bis 0,5, U in V von -10 bis 10, 1 Messpunkt"},
      {QLocale(QLocale::German, QLocale::Germany), 1440, 12000,
       "t in min von 0 bis 1.440, U in V von -10 bis 10, 12.000 Messpunkte"},
      {QLocale::c(), 0.5, 0, "t in min von 0 bis 0.5, U in V von -10 bis 10, 0 Messpunkte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartDescription(QStringLiteral("t in min"), 0, c.xMax, QStringLiteral("U in V"), -10,
                               10, c.points, c.locale),
              QString::fromUtf8(c.text));
  }
}

}  // namespace
}  // namespace quarn
