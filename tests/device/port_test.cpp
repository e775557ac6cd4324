/*
 * Checks the free functions that open, drive and close the one serial port the program holds,
 * along with the parsing and timing that go with them. The fixture puts a scripted driver and a
 * fake clock in place; a test sets what the driver will answer, calls the functions, and compares
 * the log of driver calls with the expected order. That log is shared by the whole test, so it is
 * cleared after the open where only later calls matter. The last suites need no driver: one feeds
 * settings text to the parser, the other runs delays and the stopwatch on a clock each test
 * installs.
 */
#include "device/port.h"

#include <gtest/gtest.h>

#include "device/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_driver.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

// Member order matters: the driver is given the clock, and the link is given both, so the link
// must be declared last to be destroyed first.
class PortTest : public ::testing::Test {
 protected:
  FakeClock clock{1000, 1};
  test::ScriptedDriver driver{&clock};
  ScopedLineDriver link{&driver, &clock};
};

TEST_F(PortTest, NoPortIsHeldAtStartAndAfterClosePort) {
  EXPECT_FALSE(PortIsOpen());
  EXPECT_EQ(PortHandle(), 0);
  // 7 is the handle the scripted driver hands out until a test sets openHandle.
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  ClosePort();
  EXPECT_FALSE(PortIsOpen());
  EXPECT_EQ(PortHandle(), 0);
  ClosePort();  // nothing held: no second close
  EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "close(7)"), 1);
}

TEST_F(PortTest, SuccessfulOpenConfiguresAndLeavesTheLinesAtRestAfter100Ms) {
  EXPECT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  EXPECT_TRUE(PortIsOpen());
  EXPECT_EQ(LastOpenStatus(), OpenStatus::Ok);
  EXPECT_EQ(driver.calls, (Calls{"open(COM1)", "configure(7)", "timeouts(7)", "break(7,1)",
                                 "dtr(7,0)", "rts(7,0)"}));
  // The pause lies between the break and the first line change after it.
  EXPECT_GE(driver.times[4] - driver.times[3], 100u);
  // The clock moves 1 ms at each reading, so a few milliseconds beyond the 100 are allowed, but
  // not a second pause.
  EXPECT_LT(driver.times[4] - driver.times[3], 110u);
  EXPECT_EQ(driver.lastSettings.baud, 9600);
  EXPECT_EQ(driver.lastSettings.parity, 'N');
  EXPECT_EQ(driver.lastSettings.dataBits, 8);
  EXPECT_EQ(driver.lastSettings.stopBits, 1);
}

TEST_F(PortTest, DeviceNameEndsAtTheColonOrAfterFourCharacters) {
  OpenPort("COM3:9600,N,8,1");
  OpenPort("COM2");
  OpenPort("COM14:19200,E,7,2");
  EXPECT_EQ(driver.calls[0], "open(COM3)");
  // A successful open logs six calls, 0 to 5. The next open first closes the held port, call 6, so
  // its own open is call 7; in the same way the third open is call 14.
  EXPECT_EQ(driver.calls[7], "open(COM2)");
  EXPECT_EQ(driver.calls[14], "open(COM14)");
  EXPECT_EQ(driver.lastSettings.baud, 19200);
}

// A failed open makes one driver call and stops. OpenPort can only return 0, so the reason has to
// be asked for with LastOpenStatus. No close shows up from one round to the next, because the
// failed open left nothing to release.
TEST_F(PortTest, MissingDeviceHoldsNoPortAndKeepsTheReason) {
  for (OpenStatus why : {OpenStatus::NotFound, OpenStatus::Busy, OpenStatus::PermissionDenied,
                         OpenStatus::NotSerial}) {
    driver.Clear();
    driver.openHandle = 0;
    driver.openWhy = why;
    EXPECT_EQ(OpenPort("COM2:9600,N,8,1"), 0);
    EXPECT_FALSE(PortIsOpen());
    EXPECT_EQ(LastOpenStatus(), why);
    EXPECT_EQ(driver.calls, Calls{"open(COM2)"});
  }
}

TEST_F(PortTest, NegativeHandleIsAFailure) {
  driver.openHandle = -1;
  driver.openWhy = OpenStatus::Ok;  // a driver that forgot the reason
  EXPECT_EQ(OpenPort("COM2:9600,N,8,1"), 0);
  EXPECT_FALSE(PortIsOpen());
  // The driver's Ok must not stand beside a handle that is no handle, or a caller asking for the
  // reason would read success.
  EXPECT_EQ(LastOpenStatus(), OpenStatus::Failed);
}

// The old port goes before the new one is tried, so a failed open does not fall back to the port
// held before: afterwards there is none.
TEST_F(PortTest, HeldPortIsReleasedBeforeTheNextOpenAlsoWhenThatOpenFails) {
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  driver.Clear();
  driver.openHandle = 0;
  driver.openWhy = OpenStatus::NotFound;
  EXPECT_EQ(OpenPort("COM2:9600,N,8,1"), 0);
  EXPECT_EQ(driver.calls, (Calls{"close(7)", "open(COM2)"}));
  EXPECT_FALSE(PortIsOpen());

  driver.Clear();
  driver.openHandle = 9;
  EXPECT_EQ(OpenPort("COM3:9600,N,8,1"), 9);
  EXPECT_EQ(driver.calls.front(), "open(COM3)");  // nothing left to close
}

// Which setup step the driver refuses, and the calls expected up to and including that step.
struct RefusalCase {
  bool configureOk;
  bool timeoutsOk;
  Calls calls;
};

class PortRefusalTest : public PortTest, public ::testing::WithParamInterface<RefusalCase> {};

// A return of 0 does not mean that nothing is held: the device did open, so the handle stays,
// LastOpenStatus says Ok, and the caller still has to call ClosePort. The clock check shows that
// the 100 ms pause was skipped too.
TEST_P(PortRefusalTest, RefusedSetupKeepsThePortHeldWithoutBreakOrPause) {
  driver.configureOk = GetParam().configureOk;
  driver.timeoutsOk = GetParam().timeoutsOk;
  const std::uint32_t before = clock.Peek();
  EXPECT_EQ(OpenPort("COM2:9600,N,8,1"), 0);
  EXPECT_TRUE(PortIsOpen());
  EXPECT_EQ(PortHandle(), 7);
  EXPECT_EQ(LastOpenStatus(), OpenStatus::Ok);
  EXPECT_EQ(driver.calls, GetParam().calls);
  EXPECT_LT(clock.Peek() - before, 100u);

  driver.Clear();
  ClosePort();
  EXPECT_EQ(driver.calls, Calls{"close(7)"});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PortRefusalTest,
    ::testing::Values(RefusalCase{false, true, {"open(COM2)", "configure(7)"}},
                      RefusalCase{true, false, {"open(COM2)", "configure(7)", "timeouts(7)"}}));

// Setting a line to the level it already has must still reach the driver, and ReadCts and ReadDsr
// each ask for the status anew instead of sharing one answer.
TEST_F(PortTest, EveryLineOperationIsOneDriverCallNothingCached) {
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  driver.Clear();
  SetRts(true);
  SetRts(true);
  SetDtr(true);
  SetDtr(false);
  SetBreak(false);
  SetBreak(true);
  ReadCts();
  ReadDsr();
  EXPECT_EQ(driver.calls, (Calls{"rts(7,1)", "rts(7,1)", "dtr(7,1)", "dtr(7,0)", "break(7,0)",
                                 "break(7,1)", "status(7)", "status(7)"}));
}

TEST_F(PortTest, StatusBitsGiveCtsAndDsr) {
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  // The last value is 0xCF, the low byte without 0x10 and 0x20: other status bits must not leak
  // into either answer.
  for (unsigned bits : {0u, kStatusCts, kStatusDsr, kStatusCts | kStatusDsr, 0xFFu & ~0x30u}) {
    driver.status = [bits](int) { return bits; };
    EXPECT_EQ(ReadCts(), (bits & kStatusCts) ? 1 : 0) << bits;
    EXPECT_EQ(ReadDsr(), (bits & kStatusDsr) ? 1 : 0) << bits;
  }
}

// The two defaults differ on purpose of the caller's wait: DSR reads as on, so a loop waiting for
// it ends, while CTS reads as 0.
TEST_F(PortTest, UnreadableStatusGivesCtsOffAndDsrOn) {
  driver.status = [](int) { return std::nullopt; };
  // Without a port the operations still go to the driver, which refuses them.
  SetRts(true);
  EXPECT_EQ(ReadCts(), 0);
  EXPECT_EQ(ReadDsr(), 1);
  EXPECT_EQ(driver.calls, (Calls{"rts(0,1)", "status(0)", "status(0)"}));

  SetLineDriver(nullptr);  // no driver at all: the same answers
  EXPECT_EQ(ReadCts(), 0);
  EXPECT_EQ(ReadDsr(), 1);
  EXPECT_EQ(OpenPort("COM1:9600,N,8,1"), 0);
  EXPECT_EQ(LastOpenStatus(), OpenStatus::Failed);
}

TEST_F(PortTest, TheFirstFailedLineCallSinceTheOpenIsKept) {
  // Nothing held: refused calls are no fault of a port.
  driver.status = [](int) { return std::nullopt; };
  ReadCts();
  EXPECT_EQ(PortFault(), LineFault::None);
  driver.Clear();

  // The third status query fails, later ones work again: the fault stays.
  driver.status = [](int n) { return n == 2 ? std::nullopt : std::optional<unsigned>(0u); };
  // The script numbers status queries from 0, so n == 2 is the third. The open itself asks for no
  // status, which leaves 0 and 1 for the two good reads below.
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  EXPECT_EQ(PortFault(), LineFault::None);
  ReadCts();
  ReadDsr();
  EXPECT_EQ(PortFault(), LineFault::None);
  EXPECT_EQ(ReadCts(), 0);
  EXPECT_EQ(PortFault(), LineFault::Failed);  // what a driver that cannot tell says
  ReadCts();
  EXPECT_EQ(PortFault(), LineFault::Failed);

  // The next open starts clean, also when it fails.
  driver.openHandle = 0;
  driver.openWhy = OpenStatus::NotFound;
  EXPECT_EQ(OpenPort("COM2:9600,N,8,1"), 0);
  EXPECT_EQ(PortFault(), LineFault::None);
}

// Taking the tally also empties it, so the first call here only sets the count to zero. Then come
// three DSR reads and one CTS read: 4 reads, 1 unreadable (n == 2) and 1 ready (n == 0).
TEST_F(PortTest, TallyCountsStatusReadsAndReadyBoxesUntilTaken) {
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  TakeStatusTally();
  // Readable with DSR on, readable with DSR off, unreadable; CTS reads count
  // as reads but never as ready.
  driver.status = [](int n) -> std::optional<unsigned> {
    if (n == 2) return std::nullopt;
    return n == 0 ? kStatusDsr | kStatusCts : kStatusCts;
  };
  driver.statusQueries = 0;
  ReadDsr();
  ReadDsr();
  ReadDsr();
  driver.status = [](int) { return kStatusDsr; };
  // DSR is on in this answer, yet the read asked for CTS, so the ready count must stay at 1.
  ReadCts();
  const StatusTally tally = TakeStatusTally();
  EXPECT_EQ(tally.reads, 4);
  EXPECT_EQ(tally.unreadable, 1);
  EXPECT_EQ(tally.ready, 1);
  const StatusTally empty = TakeStatusTally();
  EXPECT_EQ(empty.reads, 0);
  EXPECT_EQ(empty.ready, 0);
}

TEST_F(PortTest, PortGoneOnceItsDeviceVanishedUntilClosed) {
  EXPECT_FALSE(PortGone());  // nothing held
  ASSERT_EQ(OpenPort("COM1:9600,N,8,1"), 7);
  EXPECT_FALSE(PortGone());
  driver.unplugged = true;
  EXPECT_FALSE(PortGone());  // nobody has noticed yet
  // The loss is learnt from a line call that fails; PortGone itself does not ask the driver.
  SetRts(true);
  EXPECT_TRUE(PortGone());
  EXPECT_EQ(ReadDsr(), 1);  // unreadable: no wait for a box that is not there
  ClosePort();
  EXPECT_FALSE(PortGone());
  // The driver is still unplugged, so the reopen fails, and with an ordinary NotFound.
  EXPECT_EQ(OpenPort("COM1:9600,N,8,1"), 0);
  EXPECT_EQ(LastOpenStatus(), OpenStatus::NotFound);
}

// An empty optional means that the field was absent or not acceptable.
struct SettingsCase {
  const char* text;
  std::optional<int> baud;
  std::optional<char> parity;
  std::optional<int> dataBits;
  std::optional<int> stopBits;
};

// Fields are judged one by one: "COM1:9600" gives a baud rate and three empty fields. Lower case
// parity is raised, spaces around a field are dropped, and a fifth field is ignored. A field must
// be valid as a whole, so "8x" gives nothing rather than 8.
TEST(ParseLineSettingsTest, FieldsAfterTheDeviceName) {
  const SettingsCase cases[] = {
      {"COM1:9600,N,8,1", 9600, 'N', 8, 1},
      {"COM2:19200,e,7,2", 19200, 'E', 7, 2},
      {"COM3: 4800 , O , 5 , 1 ", 4800, 'O', 5, 1},
      {"COM1:9600", 9600, {}, {}, {}},
      {"COM1", {}, {}, {}, {}},
      {"", {}, {}, {}, {}},
      {"COM1:fast,X,9,3", {}, {}, {}, {}},
      {"COM1:-9600,NN,8x,1.5", {}, {}, {}, {}},
      {"COM1:9600,N,8,1,extra", 9600, 'N', 8, 1},
      {"COM14:19200,E,7,2", 19200, 'E', 7, 2},
      {"COM19600,N,8,1", 9600, 'N', 8, 1},  // no colon: four characters of name
  };
  for (const auto& c : cases) {
    const LineSettings s = ParseLineSettings(c.text);
    EXPECT_EQ(s.baud, c.baud) << c.text;
    EXPECT_EQ(s.parity, c.parity) << c.text;
    EXPECT_EQ(s.dataBits, c.dataBits) << c.text;
    EXPECT_EQ(s.stopBits, c.stopBits) << c.text;
  }
}

// The scope installs the clock already in use, which changes nothing at first; its purpose is to
// put that clock back at the end, before the member clock is destroyed.
class TimingTest : public ::testing::Test {
 protected:
  FakeClock clock;
  ScopedClock clockInUse{&CurrentClock()};  // whatever a test installs goes again
};

// The end of a wait may lie past the 32-bit wrap: 100 ms from 0xFFFFFFF0 end at 0x54. Comparing
// the time with that end directly would stop at once, so elapsed time has to be an unsigned
// difference.
TEST_F(TimingTest, DelayMsWaitsExactlyTheGivenMillisecondsAcrossTheWrap) {
  for (std::uint32_t start : {0u, 1000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    for (std::uint32_t ms : {1u, 3u, 100u}) {
      clock.Set(start);
      clock.SetStep(1);
      SetClock(&clock);
      DelayMs(ms);
      // The last reading (one step before Peek) is the first one at or past the end.
      EXPECT_EQ(static_cast<std::uint32_t>(clock.Peek() - 1 - start), ms)
          << "start " << start << " ms " << ms;
    }
  }
}

// With step 0 the time never advances by being read, so a delay that waited for any change at all
// would hang here.
TEST_F(TimingTest, DelayOfZeroReturnsAtOnceEvenOnAStoppedClock) {
  clock.SetStep(0);
  SetClock(&clock);
  DelayMs(0);
  EXPECT_LE(clock.Reads(), 2u);
}

TEST_F(TimingTest, StopwatchCountsAcrossTheWrap) {
  SetClock(&clock);
  clock.Set(0xFFFFFFFEu);
  StartStopwatch();
  EXPECT_EQ(StopwatchMs(), 0u);
  clock.Set(5);
  // From 0xFFFFFFFE it is 2 ms to zero and 5 more to the new reading, 7 in all.
  EXPECT_EQ(StopwatchMs(), 7u);
  clock.Set(0xFFFFFFFDu);  // a whole turn later, less one
  EXPECT_EQ(StopwatchMs(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace quarn
