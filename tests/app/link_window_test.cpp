// The window with its link on a thread of its own, as the program runs it,
// on the simulated box behind a gate that holds the link in the middle of a
// reading while the test acts.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/link/link_reader.h"
#include "app/overview/overview_page.h"
#include "app/time_recorder/time_page.h"
#include "app/window/main_window.h"
#include "app/xy_recorder/xy_page.h"
#include "components/analog_meter.h"
#include "device/clock.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gated_driver.h"
#include "tests/support/recording_driver.h"
#include "tests/support/wait.h"

namespace quarn {
namespace {

// The line changes of one reading as the recording driver notes them:
// seven cycles of ten pulses, each RTS, DTR on, DTR off.
constexpr std::size_t kReadingChanges = 7 * 10 * 3;

class ThreadedWindow : public ::testing::Test {
 protected:
  void SetUp() override { box_.SetConversionMs(0); }

  std::unique_ptr<MainWindow> NewForm() {
    return std::make_unique<MainWindow>(dir_.filePath("QUARN610.INI"),
                                        std::make_unique<LineLink>(gate_), LinkMode::Thread);
  }
  // Shown, which opens COM2 through the link; its timers are left to the test.
  std::unique_ptr<MainWindow> Start() {
    auto window = NewForm();
    window->show();
    window->overviewPage()->ui().refreshTimer->stop();
    window->xyPage()->ui().sampleTimer->stop();
    EXPECT_TRUE(test::WaitUntil(
        [&window] { return window->overviewPage()->ui().portButtons[1]->isChecked(); }));
    Drain(*window);
    recorder_.calls.clear();
    return window;
  }
  // Returns once the link has done all it was asked before: a reading for a
  // client of the test's own comes after every port operation asked for.
  // Call it while no reading is in flight (it would share that one).
  static void Drain(MainWindow& window) {
    bool served = false;
    const int client = window.Link().AddClient([&served](const LinkReading&) { served = true; });
    window.Link().Request(client);
    EXPECT_TRUE(test::WaitUntil([&served] { return served; }));
  }
  // Has the XY page ask for a reading and holds the link in its middle.
  void XyReadingHeld(MainWindow& window) {
    gate_.HoldAt(100);
    window.xyPage()->RequestReading();
    gate_.reached.acquire();
  }
  static void WaitForCursor(const MainWindow& window) {
    EXPECT_TRUE(test::WaitUntil([&window] { return window.xyPage()->CursorX() >= 0; }))
        << "no reading within a minute";
  }
  bool NoPortCallIn(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to && i < recorder_.calls.size(); ++i) {
      const std::string& call = recorder_.calls[i];
      if (call.starts_with("Open") || call == "Close" || call.starts_with("Break")) return false;
    }
    return true;
  }

  QTemporaryDir dir_;
  FakeClock clock_{1000, 1};
  SimulatedBoxDriver box_{SimulatedBoxDriver::ConstantSignal({512, 512, 512, 512, 512, 512})};
  test::RecordingDriver recorder_{box_};
  test::GatedDriver gate_{recorder_};
  ScopedClock clockInUse_{&clock_};
};

// The window shows at once; the port opens behind it, on the link's thread,
// and its button is marked when the open is over.
TEST_F(ThreadedWindow, TheWindowShowsBeforeThePortIsOpen) {
  auto window = NewForm();
  gate_.HoldAt(1);  // the first line change after the break: within the open
  window->show();
  gate_.reached.acquire();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->overviewPage()->ui().portButtons[1]->isChecked());
  bool ran = false;
  QTimer::singleShot(0, window.get(), [&ran] { ran = true; });
  while (!ran) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_FALSE(window->overviewPage()->ui().portButtons[1]->isChecked());

  gate_.ReleaseIfHeld();
  EXPECT_TRUE(test::WaitUntil(
      [&window] { return window->overviewPage()->ui().portButtons[1]->isChecked(); }));
  EXPECT_FALSE(window->overviewPage()->ui().portButtons[0]->isChecked());
}

TEST_F(ThreadedWindow, TheWindowGoesOnWhileTheLinkReads) {
  auto window = Start();
  XyReadingHeld(*window);
  // The tick's request has returned: the window's thread is free.
  bool ran = false;
  QTimer::singleShot(0, window.get(), [&ran] { ran = true; });
  while (!ran) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(window->xyPage()->CursorX(), -1.0);

  // The overview asks meanwhile and shares the reading in flight.
  window->overviewPage()->RequestReading();
  gate_.ReleaseIfHeld();
  WaitForCursor(*window);
  EXPECT_EQ(window->xyPage()->CursorX(), 512.0);
  EXPECT_EQ(window->overviewPage()->ui().meters[5]->Value(), 512);
  window.reset();
  ASSERT_EQ(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_EQ(recorder_.calls.back(), "Close");  // the port is let go with the window
}

TEST_F(ThreadedWindow, AReadingForARunStoppedMeanwhileIsNotKept) {
  auto window = Start();
  TimePage& page = *window->timePage();
  page.ui().startButton->click();  // Start
  gate_.HoldAt(100);
  page.RequestReading();
  gate_.reached.acquire();
  window->xyPage()->RequestReading();  // shares it, and shows when it is in
  page.ui().startButton->click();      // Stop while the reading runs
  gate_.ReleaseIfHeld();
  WaitForCursor(*window);
  EXPECT_EQ(page.StoreCount(), 0);
  EXPECT_EQ(page.ui().startButton->text(), QStringLiteral("&Start"));
}

TEST_F(ThreadedWindow, APortChosenDuringAReadingOpensAfterIt) {
  auto window = Start();
  XyReadingHeld(*window);
  // The click returns while the link is held.
  QTest::mouseClick(window->overviewPage()->ui().portButtons[2], Qt::LeftButton);
  EXPECT_TRUE(window->overviewPage()->ui().portButtons[2]->isChecked());
  EXPECT_FALSE(window->overviewPage()->ui().portButtons[1]->isChecked());
  gate_.ReleaseIfHeld();
  // The reading from COM2 still reaches the page that asked for it.
  WaitForCursor(*window);
  EXPECT_EQ(window->xyPage()->CursorX(), 512.0);
  Drain(*window);
  EXPECT_TRUE(window->overviewPage()->ui().portButtons[2]->isChecked());
  ASSERT_GT(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(NoPortCallIn(0, kReadingChanges));
  EXPECT_EQ(recorder_.calls[kReadingChanges], "Close");
  EXPECT_EQ(recorder_.calls[kReadingChanges + 1], "Open COM3");
  const std::vector<std::string> rest(recorder_.calls.end() - kReadingChanges - 3,
                                      recorder_.calls.end() - kReadingChanges);
  EXPECT_EQ(rest, (std::vector<std::string>{"Dtr 0", "Rts 0", "Break 1"}));
}

TEST_F(ThreadedWindow, ClosingDuringAReadingReleasesTheBreakAfterItAndEndsTheLink) {
  auto window = Start();
  XyReadingHeld(*window);
  window->close();
  gate_.ReleaseIfHeld();

  // Nothing touches the lines afterwards, whatever asks.
  WaitForCursor(*window);
  window->xyPage()->RequestReading();
  window->overviewPage()->RequestReading();
  EXPECT_TRUE(window->Link().PortIsOpen());
  window.reset();
  // The port is let go with the window.
  ASSERT_EQ(recorder_.calls.size(), kReadingChanges + 2);
  EXPECT_TRUE(NoPortCallIn(0, kReadingChanges));
  EXPECT_EQ(recorder_.calls[kReadingChanges], "Break 0");
  EXPECT_EQ(recorder_.calls.back(), "Close");
}

}  // namespace
}  // namespace quarn
