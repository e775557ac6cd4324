// The window with its link on a thread of its own, as the program runs it,
// on the simulated box behind a gate that holds the link in the middle of a
// reading while the test acts.

#include <memory>
#include <string>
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
#include "device/port.h"
#include "device/simulated_box.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gated_driver.h"
#include "tests/support/recording_driver.h"

namespace quarn {
namespace {

// The line changes of one reading as the recording driver notes them:
// seven cycles of ten pulses, each RTS, DTR on, DTR off.
constexpr std::size_t kReadingChanges = 7 * 10 * 3;

class ThreadedWindow : public ::testing::Test {
 protected:
  void SetUp() override { box_.SetConversionMs(0); }

  // Shown, which opens COM2 through the link; its timers are left to the test.
  std::unique_ptr<MainWindow> Start() {
    auto window = std::make_unique<MainWindow>(dir_.filePath("QUARN610.INI"), LinkMode::Thread);
    window->show();
    window->overviewPage()->ui().refreshTimer->stop();
    window->xyPage()->ui().sampleTimer->stop();
    window->Link().onPortJobQueued = [this] { gate_.ReleaseIfHeld(); };
    recorder_.calls.clear();
    return window;
  }
  // Has the XY page ask for a reading and holds the link in its middle.
  void XyReadingHeld(MainWindow& window) {
    gate_.HoldAt(100);
    window.xyPage()->RequestReading();
    gate_.reached.acquire();
  }
  static void WaitForCursor(const MainWindow& window) {
    while (window.xyPage()->CursorX() < 0) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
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
  ScopedLineDriver link_{&gate_, &clock_};
};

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
  EXPECT_EQ(recorder_.calls.size(), kReadingChanges);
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
  QTest::mouseClick(window->overviewPage()->ui().portButtons[2], Qt::LeftButton);
  EXPECT_TRUE(window->overviewPage()->ui().portButtons[2]->isChecked());
  EXPECT_FALSE(window->overviewPage()->ui().portButtons[1]->isChecked());
  ASSERT_GT(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(NoPortCallIn(0, kReadingChanges));
  EXPECT_EQ(recorder_.calls[kReadingChanges], "Close");
  EXPECT_EQ(recorder_.calls[kReadingChanges + 1], "Open COM3");
  EXPECT_EQ(recorder_.calls.back(), "Break 1");

  // The reading from COM2 still reaches the page that asked for it.
  WaitForCursor(*window);
  EXPECT_EQ(window->xyPage()->CursorX(), 512.0);
}

TEST_F(ThreadedWindow, ClosingDuringAReadingReleasesTheBreakAfterItAndEndsTheLink) {
  auto window = Start();
  XyReadingHeld(*window);
  window->close();
  ASSERT_EQ(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(NoPortCallIn(0, kReadingChanges));
  EXPECT_EQ(recorder_.calls.back(), "Break 0");

  // Nothing touches the lines afterwards, whatever asks.
  WaitForCursor(*window);
  window->xyPage()->RequestReading();
  window->overviewPage()->RequestReading();
  window.reset();
  EXPECT_EQ(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(PortIsOpen());
}

}  // namespace
}  // namespace quarn
