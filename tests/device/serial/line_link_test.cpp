/*
 * Checks how a link over plain serial lines turns a sequence of line calls into a reading with a
 * verdict. A test opens the link on a scripted driver, changes what the driver answers, and reads;
 * the verdict comes from the first fault kept since the open and from the count of status reads
 * that found the box ready. Faults therefore outlast a reading and end with the next open. Two
 * suites at the end replace the driver or the clock, to check the wait for ready with slow calls
 * and the timing of the calls themselves.
 */
#include "device/serial/line_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/simulation/simulated_box.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_driver.h"
#include "tests/support/slow_driver.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

// Driver calls in one reading when no wait for DSR has to repeat its query. The count is the same
// with and without a port.
constexpr std::size_t kReadingCalls = 287;
const BoxPort kCom2{"COM2"};

class LineLinkTest : public ::testing::Test {
 protected:
  FakeClock clock{1000, 1};
  ScopedClock clockInUse{&clock};
  test::ScriptedDriver driver{&clock};
  LineLink link{driver};
};

// CTS is on in each answer, so the bits read are ones, and ten of them make 1023 in each of the
// six values.
TEST_F(LineLinkTest, AReadingIsTheReadSequenceAndItsVerdict) {
  driver.status = [](int) { return kStatusDsr | kStatusCts; };
  ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
  driver.Clear();
  const BoxReading reading = link.Read();
  EXPECT_EQ(reading.status, ReadingStatus::Answered);
  EXPECT_EQ(reading.values, (Sample{{1023, 1023, 1023, 1023, 1023, 1023}}));
  ASSERT_EQ(driver.calls.size(), kReadingCalls);
  EXPECT_EQ(Calls(driver.calls.begin(), driver.calls.begin() + 4),
            (Calls{"rts(7,0)", "dtr(7,1)", "status(7)", "dtr(7,0)"}));
}

// Each case: what the driver does from the open on, and from the first
// reading on; the verdict of the second reading.
TEST_F(LineLinkTest, TheVerdictIsDecidedOnceFromTheFaultsAndTheTally) {
  using Status = std::function<std::optional<unsigned>(int)>;
  // DSR on lets the waits end at the first query; CTS on supplies the data bits.
  const Status ready = [](int) { return kStatusDsr | kStatusCts; };
  const struct {
    const char* name;
    Status first;
    Status second;
    LineFault fault;  // of the failing status reads
    // Applied after the first reading, so that the loss happens on an open port that has already
    // worked.
    bool unplug;
    ReadingStatus verdict;
  } cases[] = {
      {"answers", ready, ready, LineFault::Failed, false, ReadingStatus::Answered},
      {"never ready", ready, [](int) { return kStatusCts; }, LineFault::Failed, false,
       ReadingStatus::Silent},
      {"pulled out", ready, ready, LineFault::Failed, true, ReadingStatus::Gone},
      {"status lost after it was read", ready, [](int) { return std::nullopt; }, LineFault::Failed,
       false, ReadingStatus::Gone},
      {"no modem lines from the start", [](int) { return std::nullopt; },
       [](int) { return std::nullopt; }, LineFault::NoModemLines, false,
       ReadingStatus::NoModemLines},
      {"one status read failed", ready,
       [](int n) { return n == 40 ? std::nullopt : std::optional<unsigned>(kStatusDsr); },
       LineFault::Failed, false, ReadingStatus::LineFailed},
  };
  // The cases share one driver and one link. What an unplugged case left in the driver is cleared
  // here, and the open drops the fault the link kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver.unplugged = false;
    driver.gone.clear();
    driver.fault = c.fault;
    driver.status = c.first;
    ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
    link.Read();
    driver.status = c.second;
    // Restarts the numbering, so that n == 40 in the last case falls in the second reading and not
    // in the first.
    driver.statusQueries = 0;
    driver.unplugged = c.unplug;
    const BoxReading reading = link.Read();
    EXPECT_EQ(reading.status, c.verdict);
    // In the last case query 40 is past by now and the later ones succeed, so the verdict can only
    // come from the fault that was kept.
    if (c.verdict != ReadingStatus::Answered) {
      EXPECT_EQ(link.Read().status, c.verdict) << "nor the next";
    }
    // Bits may have been read before the failure, but no partial values are handed out.
    if (!reading.Answered()) {
      EXPECT_EQ(reading.values, Sample{});
    }
  }
}

// Calls go out with handle 0, and the sequence is not cut short. The missing port shows in the
// verdict alone.
TEST_F(LineLinkTest, WithoutAPortTheCyclesStillRunAndReadNothing) {
  const BoxReading reading = link.Read();
  EXPECT_EQ(reading.status, ReadingStatus::NoPort);
  EXPECT_EQ(reading.values, Sample{});
  EXPECT_EQ(driver.calls.size(), kReadingCalls);
  EXPECT_EQ(driver.calls.front(), "rts(0,0)");
}

// A line call that fails between readings still counts: the next reading's
// verdict tells it, until the next open.
TEST_F(LineLinkTest, AFaultBetweenReadingsDecidesTheNextUntilTheNextOpen) {
  driver.status = [](int) { return kStatusDsr | kStatusCts; };
  ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
  ASSERT_TRUE(link.Read().Answered());
  driver.unplugged = true;
  // The only call made while the device is away; the reading after it meets a working driver and
  // is still Gone.
  link.PutLinesAtRest();
  driver.unplugged = false;
  EXPECT_EQ(link.Read().status, ReadingStatus::Gone);
  link.Close();
  driver.openHandle = 8;
  ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
  EXPECT_TRUE(link.Read().Answered());
}

// Close sends no line call of its own, so a break that is to be lifted must be released before it,
// while the handle is still valid.
TEST_F(LineLinkTest, RestAndReleaseAreTheirLineCalls) {
  ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
  driver.Clear();
  link.PutLinesAtRest();
  link.ReleaseBreak();
  link.Close();
  EXPECT_EQ(driver.calls, (Calls{"dtr(7,0)", "rts(7,0)", "break(7,1)", "break(7,0)", "close(7)"}));
  EXPECT_FALSE(link.IsOpen());
}

// As the device remains open after the refusal, the caller has to close it.
TEST_F(LineLinkTest, RefusedSettingsKeepTheDeviceHeld) {
  driver.configureOk = false;
  EXPECT_EQ(link.Open(kCom2), OpenStatus::SettingsRefused);
  EXPECT_TRUE(link.IsOpen());
}

// The settle time comes with the port, open by open.
TEST_F(LineLinkTest, EachOpenTakesItsPortsSettleTime) {
  // COM1 comes twice with different times, so a value remembered by name, or left from the 3000
  // before, would be noticed.
  const BoxPort ports[] = {
      {.name = "COM14", .settleUs = 3000}, {.name = "COM1"}, {.name = "COM1", .settleUs = 500}};
  for (const BoxPort& port : ports) {
    driver.Clear();
    ASSERT_EQ(link.Open(port), OpenStatus::Ok);
    EXPECT_EQ(link.port().SettleUs(), port.settleUs) << port.name;
    EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "open(" + port.name + ")"), 1);
  }
  link.Close();
  EXPECT_EQ(link.port().SettleUs(), 0u);
}

// With 1 ms line calls and a 10 ms conversion, DSR comes up only during the
// next cycle's clock pulses, never in a wait for it: the box did not signal
// ready, whatever a status read showed between.
TEST(LineLinkReadyTest, DsrSeenOnlyBetweenTheWaitsIsNoAnswer) {
  // Step 0 keeps readings from moving the time, so the cost of the line calls is not blurred by
  // them.
  FakeClock clock{1000, 0};
  const ScopedClock clockInUse(&clock);
  SimulatedBoxDriver box(SimulatedBoxDriver::ConstantSignal({1, 2, 3, 4, 5, 6}));
  box.SetConversionMs(10);
  test::SlowDriver slow(box, clock, 1000);
  LineLink link(slow);
  ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
  const BoxReading reading = link.Read();
  EXPECT_EQ(reading.status, ReadingStatus::Silent);

  // The same link answers without a new open: unlike a line fault, Silent is judged afresh for
  // each reading.
  box.SetConversionMs(2);  // ready within the wait
  EXPECT_EQ(link.Read().status, ReadingStatus::Answered);
}

TEST(LineLinkTimingTest, LineCallsAreTimedWithoutMovingTheLines) {
  // Each look at the clock adds 5 us, and the driver is given no clock.
  FakeUsClock clock{0, 5};
  const ScopedClock clockInUse(&clock);
  test::ScriptedDriver driver(nullptr);
  LineLink link(driver);
  ASSERT_EQ(link.Open(kCom2), OpenStatus::Ok);
  driver.Clear();
  const auto times = link.TimeLineCalls(3);
  ASSERT_TRUE(times.has_value());
  EXPECT_EQ(times->rtsUs, 5u);  // one look at the clock between start and end
  EXPECT_EQ(times->statusUs, 5u);
  // The levels sent are those the open left behind, RTS and DTR off and break on, so repeating
  // them three times changes nothing on the wire.
  EXPECT_EQ(driver.calls, (Calls{"status(7)", "rts(7,0)", "rts(7,0)", "rts(7,0)", "dtr(7,0)",
                                 "dtr(7,0)", "dtr(7,0)", "break(7,1)", "break(7,1)", "break(7,1)",
                                 "status(7)", "status(7)", "status(7)", "status(7)"}));
}

}  // namespace
}  // namespace quarn
