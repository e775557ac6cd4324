#include "device/simulated_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "device/adapter.h"
#include "device/clock.h"
#include "device/port.h"
#include "device/read_cycle.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_driver.h"

namespace quarn {
namespace {

constexpr std::array<int, 6> kConstant{100, 1023, 0, 512, 1, 777};

class SimulatedBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(OpenPort("COM2:9600,N,8,1"), 0); }

  FakeClock clock{123456, 1};
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal(kConstant)};
  ScopedLineDriver link{&box, &clock};
};

TEST_F(SimulatedBoxTest, SequenceReturnsTheConstantReadingsWith287Calls) {
  for (int round = 0; round < 3; ++round) {
    const std::uint64_t before = box.CallCount();
    const auto readings = ReadSequence();
    EXPECT_EQ(box.CallCount() - before, 287u);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(readings[static_cast<std::size_t>(k)], kConstant[static_cast<std::size_t>(k - 1)])
          << "address " << k;
    }
  }
}

TEST_F(SimulatedBoxTest, CycleReturnsWhatThePreviousAddressConverted) {
  // Address a converts terminal a + 2; the next cycle shifts it out.
  ReadChannel(3);
  EXPECT_EQ(ReadChannel(0), kConstant[3]);   // terminal 5
  EXPECT_EQ(ReadChannel(5), kConstant[0]);   // terminal 2
  EXPECT_EQ(ReadChannel(19), kConstant[5]);  // terminal 7
  EXPECT_EQ(ReadChannel(1), kConstant[3]);   // address 19 sent as 3: terminal 5
  EXPECT_EQ(ReadChannel(6), kConstant[1]);   // terminal 3
  EXPECT_EQ(ReadChannel(0), 0);              // address 6 selects no terminal
}

TEST_F(SimulatedBoxTest, SignalIsSampledAtTheEndOfTheAddressingCycle) {
  box.SetSignal([](int terminal, std::uint32_t ms) { return terminal == 2 ? int(ms % 1000) : 0; });
  ReadChannel(0);
  const std::uint32_t converted = clock.Peek() - 1 - 1;  // before the stopwatch read
  EXPECT_EQ(ReadChannel(1), converted % 1000);
}

TEST_F(SimulatedBoxTest, UnpoweredBoxAnswersNothing) {
  SetBreak(false);
  EXPECT_EQ(ReadDsr(), 0);
  EXPECT_EQ(ReadSequence(), (std::array<int, 7>{}));
  EXPECT_EQ(ReadDsr(), 0);

  // Power returns with the break, after the power-up time.
  SetBreak(true);
  EXPECT_EQ(ReadDsr(), 0);
  clock.Advance(SimulatedBoxDriver::kPowerUpMs);
  EXPECT_EQ(ReadDsr(), 1);
  const auto readings = ReadSequence();
  EXPECT_EQ(readings[1], kConstant[0]);
  EXPECT_EQ(readings[6], kConstant[5]);
}

TEST_F(SimulatedBoxTest, DsrIsLowWhileConverting) {
  box.SetConversionMs(10);
  const std::uint32_t start = clock.Peek();
  ReadChannel(0);
  EXPECT_EQ(ReadDsr(), 0);
  EXPECT_LT(clock.Peek() - start, 10u);
  clock.Advance(10);
  EXPECT_EQ(ReadDsr(), 1);

  box.SetConversionMs(2);  // shorter than the wait: the cycle ends on DSR
  ReadChannel(1);
  EXPECT_EQ(ReadDsr(), 1);
}

TEST_F(SimulatedBoxTest, PortsAreExclusiveAndMissingOnesFailToOpen) {
  OpenStatus why = OpenStatus::Ok;
  EXPECT_EQ(box.Open("COM2", &why), 0);
  EXPECT_EQ(why, OpenStatus::Busy);
  EXPECT_EQ(box.Open("COM4", &why), 0);
  EXPECT_EQ(why, OpenStatus::NotFound);
  box.SetMissing("COM3", true);
  EXPECT_EQ(OpenPort("COM3:9600,N,8,1"), 0);
  EXPECT_EQ(LastOpenStatus(), OpenStatus::NotFound);
  EXPECT_GT(OpenPort("COM1:9600,N,8,1"), 0);
  // COM2 was released by that open and can be taken again.
  EXPECT_GT(OpenPort("COM2:9600,N,8,1"), 0);
}

TEST_F(SimulatedBoxTest, PulledOutWhileOpenItsHandleStaysDeadUntilClosed) {
  const int handle = PortHandle();
  box.SetMissing("COM2", true);
  EXPECT_TRUE(box.Gone(handle));
  unsigned bits = 0;
  EXPECT_FALSE(box.SetBreak(handle, true));
  EXPECT_FALSE(box.ModemStatus(handle, &bits));
  EXPECT_TRUE(PortGone());
  EXPECT_EQ(ReadSequence(), (std::array<int, 7>{}));

  // Plugged in again: the old handle stays dead; closing it lets the port
  // open afresh, and the box answers after its power-up.
  box.SetMissing("COM2", false);
  EXPECT_FALSE(box.SetRts(handle, false));
  ClosePort();
  EXPECT_FALSE(box.Gone(handle));
  ASSERT_GT(OpenPort("COM2:9600,N,8,1"), 0);
  EXPECT_NE(PortHandle(), handle);
  EXPECT_FALSE(PortGone());
  EXPECT_EQ(ReadSequence()[6], kConstant[5]);
}

TEST_F(SimulatedBoxTest, CallsOnAForeignHandleFailAndChangeNothing) {
  unsigned bits = 0;
  EXPECT_FALSE(box.SetBreak(0, false));
  EXPECT_FALSE(box.ModemStatus(PortHandle() + 100, &bits));
  EXPECT_FALSE(box.Configure(0, {}));
  EXPECT_EQ(ReadSequence()[1], kConstant[0]);
}

// Like a CH34x adapter: status reports every 1000 µs by the microsecond clock.
class CachedStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.SetCachedStatusUs(1000);
    ASSERT_GT(OpenPort("COM2:9600,N,8,1"), 0);
  }

  FakeClock clock{0, 1};
  FakeUsClock usClock{0, 0};
  ScopedUsClock usInUse{&usClock};
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal(kConstant)};
  ScopedLineDriver link{&box, &clock};
};

TEST_F(CachedStatusTest, AStatusReadGivesTheLastReportUntilTheNextOneIsDue) {
  unsigned bits = 0;
  ASSERT_TRUE(box.ModemStatus(PortHandle(), &bits));
  EXPECT_EQ(bits, 0u);  // no report since the open: nothing to show yet
  usClock.Set(1000);
  ASSERT_TRUE(box.ModemStatus(PortHandle(), &bits));
  EXPECT_EQ(bits, kStatusDsr);

  SetBreak(false);  // the box loses power and drops DSR at once
  usClock.Set(1999);
  ASSERT_TRUE(box.ModemStatus(PortHandle(), &bits));
  EXPECT_EQ(bits, kStatusDsr) << "still the report of 1000 µs";
  usClock.Set(2000);
  ASSERT_TRUE(box.ModemStatus(PortHandle(), &bits));
  EXPECT_EQ(bits, 0u);
}

TEST_F(CachedStatusTest, ReadingsAreWrongWithoutASettleAndExactWithOne) {
  usClock.SetStep(1);  // every look at the clock takes a microsecond
  const auto exact = [](const std::array<int, 7>& r) {
    return std::equal(r.begin() + 1, r.end(), kConstant.begin());
  };
  EXPECT_FALSE(exact(ReadSequence()));
  EXPECT_FALSE(exact(ReadSequence()));

  for (const std::uint32_t settle : {DefaultSettleUs(SimulatedAdapter(1000)), 1000u}) {
    SetPortSettleUs("COM2", settle);
    ASSERT_GT(OpenPort("COM2:9600,N,8,1"), 0);
    const std::uint64_t before = box.CallCount();
    EXPECT_TRUE(exact(ReadSequence())) << settle;
    EXPECT_TRUE(exact(ReadSequence())) << settle;
    EXPECT_EQ(box.CallCount() - before, 2 * 287u) << "only waits are added";
  }
}

TEST(DemoSignalTest, TerminalsTwoAndSevenDrawAClosedFigureAndAllMove) {
  const auto signal = SimulatedBoxDriver::DemoSignal();
  std::set<int> seen[8];
  double minRadius = 1e9;
  double maxRadius = 0;
  for (std::uint32_t ms = 0; ms < 60000; ms += 7) {
    for (int terminal = 2; terminal <= 7; ++terminal) {
      const int raw = signal(terminal, ms);
      ASSERT_GE(raw, 0);
      ASSERT_LE(raw, 1023);
      seen[terminal].insert(raw);
    }
    const double radius = std::hypot(signal(2, ms) - 512.0, signal(7, ms) - 512.0);
    minRadius = std::min(minRadius, radius);
    maxRadius = std::max(maxRadius, radius);
  }
  EXPECT_GT(minRadius, 300);
  EXPECT_LT(maxRadius - minRadius, 3);  // a circle, up to rounding
  for (int terminal = 2; terminal <= 7; ++terminal)
    EXPECT_GT(seen[terminal].size(), 100u) << terminal;
  // A period of a few seconds: back where it started.
  EXPECT_EQ(signal(2, 0), signal(2, 5000));
  EXPECT_EQ(signal(7, 0), signal(7, 5000));
  EXPECT_NE(signal(2, 0), signal(2, 1250));
}

}  // namespace
}  // namespace quarn
