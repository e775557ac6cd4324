/*
 * Checks the Port class, which owns at most one open device and passes line operations to the
 * driver it was built with. Tests script the driver's answers, call the port, and compare the
 * logged calls, their times and the state the port keeps: handle, last open status, first fault
 * and status tally. An open releases the held device, clears the fault, and only then goes through
 * settings, timeouts, break, pause and line levels, stopping at the first refusal. The timing
 * suite covers the delays and the stopwatch, which use whichever clock is installed.
 */
#include "device/serial/port.h"

#include <gtest/gtest.h>

#include "device/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_driver.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

// Port is given only the driver, so the clock its pause runs on is installed separately, and has
// to be there before a test opens anything. The port is declared last, so it closes its device
// while the driver still exists.
class PortTest : public ::testing::Test {
 protected:
  FakeClock clock{1000, 1};
  ScopedClock clockInUse{&clock};
  test::ScriptedDriver driver{&clock};
  Port port{driver};
};

TEST_F(PortTest, NoPortIsHeldAtStartAndAfterClose) {
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Handle(), 0);
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  EXPECT_EQ(port.Handle(), 7);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Handle(), 0);
  port.Close();  // nothing held: no second close
  EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "close(7)"), 1);
}

// The log is cleared inside the block, so the one close seen afterwards comes from the destructor.
TEST_F(PortTest, TheDeviceHeldIsClosedWithThePort) {
  {
    Port held(driver);
    ASSERT_EQ(held.Open(BoxPort{"COM2"}), OpenStatus::Ok);
    driver.Clear();
  }
  EXPECT_EQ(driver.calls, Calls{"close(7)"});
}

TEST_F(PortTest, SuccessfulOpenConfiguresAndLeavesTheLinesAtRestAfter100Ms) {
  EXPECT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.LastOpenStatus(), OpenStatus::Ok);
  EXPECT_EQ(driver.calls, (Calls{"open(COM1)", "configure(7)", "timeouts(7)", "break(7,1)",
                                 "dtr(7,0)", "rts(7,0)"}));
  // The pause lies between the break and the first line change after it.
  EXPECT_GE(driver.times[4] - driver.times[3], 100u);
  // Room for the few milliseconds that readings of the stepping clock add to the pause.
  EXPECT_LT(driver.times[4] - driver.times[3], 110u);
  EXPECT_EQ(driver.lastSettings.baud, 9600);
  EXPECT_EQ(driver.lastSettings.parity, 'N');
  EXPECT_EQ(driver.lastSettings.dataBits, 8);
  EXPECT_EQ(driver.lastSettings.stopBits, 1);
}

// COM3 is given without line settings and takes the defaults. Its open logs six calls and its
// release one, which puts the open of COM14 at index 7.
TEST_F(PortTest, ThePortsNameAndLineSettingsGoToTheDriver) {
  port.Open(BoxPort{"COM3"});
  port.Open(BoxPort{.name = "COM14", .line = {19200, 'E', 7, 2}});
  EXPECT_EQ(driver.calls[0], "open(COM3)");
  EXPECT_EQ(driver.calls[7], "open(COM14)");
  EXPECT_EQ(driver.lastSettings, (LineSettings{19200, 'E', 7, 2}));
}

// Each reason is both returned and kept, and the single logged call shows that no setup is tried
// on a device that did not open.
TEST_F(PortTest, MissingDeviceHoldsNoPortAndKeepsTheReason) {
  for (OpenStatus why : {OpenStatus::NotFound, OpenStatus::Busy, OpenStatus::PermissionDenied,
                         OpenStatus::NotSerial}) {
    driver.Clear();
    driver.openHandle = 0;
    driver.openWhy = why;
    EXPECT_EQ(port.Open(BoxPort{"COM2"}), why);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenStatus(), why);
    EXPECT_EQ(driver.calls, Calls{"open(COM2)"});
  }
}

// The handle decides, not the reason: Ok with -1 is turned into Failed, so that Open never reports
// success without a port.
TEST_F(PortTest, NegativeHandleIsAFailure) {
  driver.openHandle = -1;
  driver.openWhy = OpenStatus::Ok;  // a driver that forgot the reason
  EXPECT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Failed);
  EXPECT_FALSE(port.IsOpen());
}

// The release comes first and is not undone. When COM2 turns out to be missing, COM1 is closed as
// well and the port is empty.
TEST_F(PortTest, HeldPortIsReleasedBeforeTheNextOpenAlsoWhenThatOpenFails) {
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  driver.Clear();
  driver.openHandle = 0;
  driver.openWhy = OpenStatus::NotFound;
  EXPECT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::NotFound);
  EXPECT_EQ(driver.calls, (Calls{"close(7)", "open(COM2)"}));
  EXPECT_FALSE(port.IsOpen());

  driver.Clear();
  driver.openHandle = 9;
  // Set back from NotFound, so that the driver's reason agrees with the handle it now gives.
  driver.openWhy = OpenStatus::Ok;
  EXPECT_EQ(port.Open(BoxPort{"COM3"}), OpenStatus::Ok);
  EXPECT_EQ(port.Handle(), 9);
  EXPECT_EQ(driver.calls.front(), "open(COM3)");  // nothing left to close
}

// The two setup answers and the log they should lead to.
struct RefusalCase {
  bool configureOk;
  bool timeoutsOk;
  Calls calls;
};

class PortRefusalTest : public PortTest, public ::testing::WithParamInterface<RefusalCase> {};

// SettingsRefused is the one failure here that leaves a device open: the handle stays 7 until
// Close, the lines are not touched, and the clock shows that the pause was not spent.
TEST_P(PortRefusalTest, RefusedSetupKeepsThePortHeldWithoutBreakOrPause) {
  driver.configureOk = GetParam().configureOk;
  driver.timeoutsOk = GetParam().timeoutsOk;
  const std::uint32_t before = clock.Peek();
  EXPECT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::SettingsRefused);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Handle(), 7);
  EXPECT_EQ(driver.calls, GetParam().calls);
  EXPECT_LT(clock.Peek() - before, 100u);

  driver.Clear();
  port.Close();
  EXPECT_EQ(driver.calls, Calls{"close(7)"});
}

// Settings go before timeouts, so a refusal of the first means that the second is never sent.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PortRefusalTest,
    ::testing::Values(RefusalCase{false, true, {"open(COM2)", "configure(7)"}},
                      RefusalCase{true, false, {"open(COM2)", "configure(7)", "timeouts(7)"}}));

// The port keeps no copy of line levels: the second SetRts(true) is sent like the first, and two
// reads cost two status queries.
TEST_F(PortTest, EveryLineOperationIsOneDriverCallNothingCached) {
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  driver.Clear();
  port.SetRts(true);
  port.SetRts(true);
  port.SetDtr(true);
  port.SetDtr(false);
  port.SetBreak(false);
  port.SetBreak(true);
  port.ReadCts();
  port.ReadDsr();
  EXPECT_EQ(driver.calls, (Calls{"rts(7,1)", "rts(7,1)", "dtr(7,1)", "dtr(7,0)", "break(7,0)",
                                 "break(7,1)", "status(7)", "status(7)"}));
}

TEST_F(PortTest, StatusBitsGiveCtsAndDsr) {
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  // Neither, one, the other, both, and finally 0xCF, where bits outside 0x30 are set and both
  // answers must be 0.
  for (unsigned bits : {0u, kStatusCts, kStatusDsr, kStatusCts | kStatusDsr, 0xFFu & ~0x30u}) {
    driver.status = [bits](int) { return bits; };
    EXPECT_EQ(port.ReadCts(), (bits & kStatusCts) ? 1 : 0) << bits;
    EXPECT_EQ(port.ReadDsr(), (bits & kStatusDsr) ? 1 : 0) << bits;
  }
}

TEST_F(PortTest, UnreadableStatusGivesCtsOffAndDsrOn) {
  driver.status = [](int) { return std::nullopt; };
  // Without a port the operations still go to the driver, which refuses them.
  port.SetRts(true);
  // The answers are chosen for the reading loop: CTS off is a plain 0, and DSR on ends a wait that
  // could otherwise not end.
  EXPECT_EQ(port.ReadCts(), 0);
  EXPECT_EQ(port.ReadDsr(), 1);
  EXPECT_EQ(driver.calls, (Calls{"rts(0,1)", "status(0)", "status(0)"}));
}

// A fault belongs to an open port. It is set by the first call that fails, survives later good
// calls, and is dropped when an open begins, whatever becomes of that open.
TEST_F(PortTest, TheFirstFailedLineCallSinceTheOpenIsKept) {
  // Nothing held: refused calls are no fault of a port.
  driver.status = [](int) { return std::nullopt; };
  port.ReadCts();
  EXPECT_EQ(port.Fault(), LineFault::None);
  driver.Clear();

  // The third status query fails, later ones work again: the fault stays.
  driver.status = [](int n) { return n == 2 ? std::nullopt : std::optional<unsigned>(0u); };
  // The open logs no status query, so the reads below are numbers 0, 1 and 2, and the third is the
  // one that fails.
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  EXPECT_EQ(port.Fault(), LineFault::None);
  port.ReadCts();
  port.ReadDsr();
  EXPECT_EQ(port.Fault(), LineFault::None);
  EXPECT_EQ(port.ReadCts(), 0);
  EXPECT_EQ(port.Fault(), LineFault::Failed);  // what a driver that cannot tell says
  port.ReadCts();
  EXPECT_EQ(port.Fault(), LineFault::Failed);

  // The next open starts clean, also when it fails.
  driver.openHandle = 0;
  driver.openWhy = OpenStatus::NotFound;
  EXPECT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::NotFound);
  EXPECT_EQ(port.Fault(), LineFault::None);
}

// Counts add up over reads until TakeStatusTally returns them and starts again at zero. Of the
// four reads below one is unreadable, and only the first finds DSR on when asked for DSR.
TEST_F(PortTest, TallyCountsStatusReadsAndReadyBoxesUntilTaken) {
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  port.TakeStatusTally();
  // Readable with DSR on, readable with DSR off, unreadable; CTS reads count
  // as reads but never as ready.
  driver.status = [](int n) -> std::optional<unsigned> {
    if (n == 2) return std::nullopt;
    return n == 0 ? kStatusDsr | kStatusCts : kStatusCts;
  };
  driver.statusQueries = 0;
  port.ReadDsr();
  port.ReadDsr();
  port.ReadDsr();
  // DSR is on in every answer from here, to show that a CTS read does not count as ready even
  // then.
  driver.status = [](int) { return kStatusDsr; };
  port.ReadCts();
  const StatusTally tally = port.TakeStatusTally();
  EXPECT_EQ(tally.reads, 4);
  EXPECT_EQ(tally.unreadable, 1);
  EXPECT_EQ(tally.ready, 1);
  const StatusTally empty = port.TakeStatusTally();
  EXPECT_EQ(empty.reads, 0);
  EXPECT_EQ(empty.ready, 0);
}

TEST_F(PortTest, AVanishedDeviceIsTheFaultUntilTheNextOpen) {
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  driver.unplugged = true;
  // Fault reports what earlier calls met and does not query the device.
  EXPECT_EQ(port.Fault(), LineFault::None);  // nobody has noticed yet
  port.SetRts(true);
  EXPECT_EQ(port.Fault(), LineFault::Gone);
  EXPECT_EQ(port.ReadDsr(), 1);  // unreadable: no wait for a box that is not there
  port.Close();
  // The device is still away: this is now a failed open and no longer a fault of a held port.
  EXPECT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::NotFound);
  EXPECT_EQ(port.Fault(), LineFault::None);
}

class TimingTest : public ::testing::Test {
 protected:
  // Left at its default step, this clock does not move when read; tests that need that call
  // SetStep.
  FakeClock clock;
  ScopedClock clockInUse{&CurrentClock()};  // whatever a test installs goes again
  test::ScriptedDriver driver{&clock};
  Port port{driver};
};

// Starts close to the 32-bit limit make the end wrap: 1 ms from 0xFFFFFFFF ends at 0. The cast
// keeps the difference in 32 bits, so it is right across the wrap.
TEST_F(TimingTest, DelayMsWaitsExactlyTheGivenMillisecondsAcrossTheWrap) {
  for (std::uint32_t start : {0u, 1000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    for (std::uint32_t ms : {1u, 3u, 100u}) {
      clock.Set(start);
      SetClock(&clock);
      DelayMs(ms);
      // Only the sleeps move this clock: they end at the end, not after it.
      EXPECT_EQ(static_cast<std::uint32_t>(clock.Peek() - start), ms)
          << "start " << start << " ms " << ms;
    }
  }
}

// A minimum wait sleeps instead of asking the clock again and again: a few
// readings, however long the wait, and the time it took is the time asked.
TEST_F(TimingTest, WaitsSleepInsteadOfPolling) {
  clock.Set(5000);
  clock.SetStep(1);
  SetClock(&clock);
  DelayMs(100);
  EXPECT_LE(clock.Reads(), 3u);
  EXPECT_GE(clock.Peek() - 5000u, 100u);
  // 100 ms slept plus at most three readings of 1 ms each. The wait in microseconds below has the
  // same margin, 3000 and 3.
  EXPECT_LE(clock.Peek() - 5000u, 103u);

  FakeUsClock usClock{0, 1};
  SetClock(&usClock);
  DelayUs(3000);
  EXPECT_LE(usClock.Reads(), 3u);
  EXPECT_GE(usClock.Peek(), 3000u);
  EXPECT_LE(usClock.Peek(), 3003u);
}

// Nothing moves the time here, so a zero delay must return without waiting for the clock to
// change.
TEST_F(TimingTest, DelayOfZeroReturnsAtOnceEvenOnAStoppedClock) {
  clock.SetStep(0);
  SetClock(&clock);
  DelayMs(0);
  DelayUs(0);
  EXPECT_LE(clock.Reads(), 2u);
}

TEST_F(TimingTest, StopwatchCountsAcrossTheWrap) {
  SetClock(&clock);
  clock.Set(0xFFFFFFFEu);
  port.StartStopwatch();
  EXPECT_EQ(port.StopwatchMs(), 0u);
  clock.Set(5);
  // 2 ms up to the wrap and 5 after it.
  EXPECT_EQ(port.StopwatchMs(), 7u);
  clock.Set(0xFFFFFFFDu);  // a whole turn later, less one
  // The unsigned difference holds one full turn at most; at 0xFFFFFFFE again it would read 0.
  EXPECT_EQ(port.StopwatchMs(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace quarn
