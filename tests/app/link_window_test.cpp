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
#include "app/window/form1.h"
#include "app/xy_recorder/xy_page.h"
#include "components/anal.h"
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
  std::unique_ptr<TForm1> Start() {
    auto form = std::make_unique<TForm1>(dir_.filePath("QUARN610.INI"), LinkMode::Thread);
    form->show();
    form->TabSheet1()->ui().Timer1->stop();
    form->TabSheet3()->ui().xytimer->stop();
    form->Link().onPortJobQueued = [this] { gate_.ReleaseIfHeld(); };
    recorder_.calls.clear();
    return form;
  }
  // Has the XY page ask for a reading and holds the link in its middle.
  void XyReadingHeld(TForm1& form) {
    gate_.HoldAt(100);
    form.TabSheet3()->xytimerTimer();
    gate_.reached.acquire();
  }
  // Qt's Windows event dispatcher can miss the wake-up for a reading posted
  // from the link's thread (seen under Wine), so the wait looks again now and
  // then; a minute is a guard against a hang, not a measure of speed.
  static void WaitForCursor(const TForm1& form) {
    QTest::qWaitFor([&form] { return form.TabSheet3()->CursorX() >= 0; }, 60'000);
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
  auto form = Start();
  XyReadingHeld(*form);
  // The tick's request has returned: the window's thread is free.
  bool ran = false;
  QTimer::singleShot(0, form.get(), [&ran] { ran = true; });
  while (!ran) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(form->TabSheet3()->CursorX(), -1.0);

  // The overview asks meanwhile and shares the reading in flight.
  form->TabSheet1()->Timer1Timer();
  gate_.ReleaseIfHeld();
  WaitForCursor(*form);
  EXPECT_EQ(form->TabSheet3()->CursorX(), 512.0);
  EXPECT_EQ(form->TabSheet1()->ui().Anal6->Value(), 512);
  form.reset();
  EXPECT_EQ(recorder_.calls.size(), kReadingChanges);
}

TEST_F(ThreadedWindow, AReadingForARunStoppedMeanwhileIsNotKept) {
  auto form = Start();
  TTimePage& page = *form->TabSheet2();
  page.ui().YTBUTTON->click();  // Start
  gate_.HoldAt(100);
  page.yttimerTimer();
  gate_.reached.acquire();
  form->TabSheet3()->xytimerTimer();  // shares it, and shows when it is in
  page.ui().YTBUTTON->click();        // Stop while the reading runs
  gate_.ReleaseIfHeld();
  WaitForCursor(*form);
  EXPECT_EQ(page.TimeStoreCount(), 0);
  EXPECT_EQ(page.ui().YTBUTTON->text(), QStringLiteral("&Start"));
}

TEST_F(ThreadedWindow, APortChosenDuringAReadingOpensAfterIt) {
  auto form = Start();
  XyReadingHeld(*form);
  QTest::mouseClick(form->TabSheet1()->ui().COM3, Qt::LeftButton);
  EXPECT_TRUE(form->TabSheet1()->ui().COM3->isChecked());
  EXPECT_FALSE(form->TabSheet1()->ui().COM2->isChecked());
  ASSERT_GT(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(NoPortCallIn(0, kReadingChanges));
  EXPECT_EQ(recorder_.calls[kReadingChanges], "Close");
  EXPECT_EQ(recorder_.calls[kReadingChanges + 1], "Open COM3");
  EXPECT_EQ(recorder_.calls.back(), "Break 1");

  // The reading from COM2 still reaches the page that asked for it.
  WaitForCursor(*form);
  EXPECT_EQ(form->TabSheet3()->CursorX(), 512.0);
}

TEST_F(ThreadedWindow, ClosingDuringAReadingReleasesTheBreakAfterItAndEndsTheLink) {
  auto form = Start();
  XyReadingHeld(*form);
  form->close();
  ASSERT_EQ(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(NoPortCallIn(0, kReadingChanges));
  EXPECT_EQ(recorder_.calls.back(), "Break 0");

  // Nothing touches the lines afterwards, whatever asks.
  WaitForCursor(*form);
  form->TabSheet3()->xytimerTimer();
  form->TabSheet1()->Timer1Timer();
  form.reset();
  EXPECT_EQ(recorder_.calls.size(), kReadingChanges + 1);
  EXPECT_TRUE(PortIsOpen());
}

}  // namespace
}  // namespace quarn
