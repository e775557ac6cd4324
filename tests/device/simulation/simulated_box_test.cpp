#include "device/simulation/simulated_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "device/adapters/adapter.h"
#include "device/clock.h"
#include "device/serial/port.h"
#include "device/serial/read_cycle.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_driver.h"

namespace quarn {
namespace {

constexpr std::array<int, 6> kConstant{100, 1023, 0, 512, 1, 777};

class SimulatedBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok); }

  FakeClock clock{123456, 1};
  ScopedClock clockInUse{&clock};
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal(kConstant)};
  Port port{box};
};

TEST_F(SimulatedBoxTest, SequenceReturnsTheConstantReadingsWith287Calls) {
  for (int round = 0; round < 3; ++round) {
    const std::uint64_t before = box.CallCount();
    const auto readings = ReadSequence(port);
    EXPECT_EQ(box.CallCount() - before, 287u);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(readings[static_cast<std::size_t>(k)], kConstant[static_cast<std::size_t>(k - 1)])
          << "address " << k;
    }
  }
}

TEST_F(SimulatedBoxTest, CycleReturnsWhatThePreviousAddressConverted) {
  // Address a converts terminal a + 2; the next cycle shifts it out.
  ReadChannel(port, 3);
  EXPECT_EQ(ReadChannel(port, 0), kConstant[3]);   // terminal 5
  EXPECT_EQ(ReadChannel(port, 5), kConstant[0]);   // terminal 2
  EXPECT_EQ(ReadChannel(port, 19), kConstant[5]);  // terminal 7
  EXPECT_EQ(ReadChannel(port, 1), kConstant[3]);   // address 19 sent as 3: terminal 5
  EXPECT_EQ(ReadChannel(port, 6), kConstant[1]);   // terminal 3
  EXPECT_EQ(ReadChannel(port, 0), 0);              // address 6 selects no terminal
}

TEST_F(SimulatedBoxTest, SignalIsSampledAtTheEndOfTheAddressingCycle) {
  box.SetSignal([](int terminal, std::uint32_t ms) { return terminal == 2 ? int(ms % 1000) : 0; });
  ReadChannel(port, 0);
  const std::uint32_t converted = clock.Peek() - 1 - 1;  // before the stopwatch read
  EXPECT_EQ(ReadChannel(port, 1), converted % 1000);
}

TEST_F(SimulatedBoxTest, UnpoweredBoxAnswersNothing) {
  port.SetBreak(false);
  EXPECT_EQ(port.ReadDsr(), 0);
  EXPECT_EQ(ReadSequence(port), (std::array<int, 7>{}));
  EXPECT_EQ(port.ReadDsr(), 0);

  // Power returns with the break, after the power-up time.
  port.SetBreak(true);
  EXPECT_EQ(port.ReadDsr(), 0);
  clock.Advance(SimulatedBoxDriver::kPowerUpMs);
  EXPECT_EQ(port.ReadDsr(), 1);
  const auto readings = ReadSequence(port);
  EXPECT_EQ(readings[1], kConstant[0]);
  EXPECT_EQ(readings[6], kConstant[5]);
}

TEST_F(SimulatedBoxTest, DsrIsLowWhileConverting) {
  box.SetConversionMs(10);
  const std::uint32_t start = clock.Peek();
  ReadChannel(port, 0);
  EXPECT_EQ(port.ReadDsr(), 0);
  EXPECT_LT(clock.Peek() - start, 10u);
  clock.Advance(10);
  EXPECT_EQ(port.ReadDsr(), 1);

  box.SetConversionMs(2);  // shorter than the wait: the cycle ends on DSR
  ReadChannel(port, 1);
  EXPECT_EQ(port.ReadDsr(), 1);
}

TEST_F(SimulatedBoxTest, PortsAreExclusiveAndMissingOnesFailToOpen) {
  OpenStatus why = OpenStatus::Ok;
  EXPECT_EQ(box.Open("COM2", &why), 0);
  EXPECT_EQ(why, OpenStatus::Busy);
  EXPECT_EQ(box.Open("COM4", &why), 0);
  EXPECT_EQ(why, OpenStatus::NotFound);
  box.SetMissing("COM3", true);
  EXPECT_EQ(port.Open(BoxPort{"COM3"}), OpenStatus::NotFound);
  EXPECT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  // COM2 was released by that open and can be taken again.
  EXPECT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok);
}

TEST_F(SimulatedBoxTest, PulledOutWhileOpenItsHandleStaysDeadUntilClosed) {
  const int handle = port.Handle();
  box.SetMissing("COM2", true);
  unsigned bits = 0;
  EXPECT_FALSE(box.SetBreak(handle, true));
  EXPECT_EQ(box.LastFault(), LineFault::Gone);
  EXPECT_FALSE(box.ModemStatus(handle, &bits));
  EXPECT_EQ(box.LastFault(), LineFault::Gone);
  EXPECT_EQ(ReadSequence(port), (std::array<int, 7>{}));
  EXPECT_EQ(port.Fault(), LineFault::Gone);

  // Plugged in again: the old handle stays dead; closing it lets the port
  // open afresh, and the box answers after its power-up.
  box.SetMissing("COM2", false);
  EXPECT_FALSE(box.SetRts(handle, false));
  EXPECT_EQ(box.LastFault(), LineFault::Gone);
  port.Close();
  ASSERT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok);
  EXPECT_NE(port.Handle(), handle);
  EXPECT_EQ(ReadSequence(port)[6], kConstant[5]);
  EXPECT_EQ(port.Fault(), LineFault::None);
}

TEST_F(SimulatedBoxTest, CallsOnAForeignHandleFailAndChangeNothing) {
  unsigned bits = 0;
  EXPECT_FALSE(box.SetBreak(0, false));
  EXPECT_FALSE(box.ModemStatus(port.Handle() + 100, &bits));
  EXPECT_EQ(box.LastFault(), LineFault::Failed);
  EXPECT_FALSE(box.Configure(0, {}));
  EXPECT_EQ(ReadSequence(port)[1], kConstant[0]);
}

// Like a CH34x adapter: status reports every 1000 µs of the clock.
class CachedStatusTest : public ::testing::Test {
 protected:
  void SetUp() override { box.SetCachedStatusUs(1000); }

  FakeUsClock clock{0, 0};
  ScopedClock clockInUse{&clock};
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal(kConstant)};
  Port port{box};
};

TEST_F(CachedStatusTest, AStatusReadGivesTheLastReportUntilTheNextOneIsDue) {
  OpenStatus why = OpenStatus::Failed;
  const int handle = box.Open("COM1", &why);
  unsigned bits = 0;
  clock.Set(500);
  ASSERT_TRUE(box.ModemStatus(handle, &bits));
  EXPECT_EQ(bits, 0u);  // no report since the open: nothing to show yet
  ASSERT_TRUE(box.SetBreak(handle, true));
  clock.Set(25000);  // powered up, and a report due
  ASSERT_TRUE(box.ModemStatus(handle, &bits));
  EXPECT_EQ(bits, kStatusDsr);

  ASSERT_TRUE(box.SetBreak(handle, false));  // the box loses power and drops DSR at once
  clock.Set(25999);
  ASSERT_TRUE(box.ModemStatus(handle, &bits));
  EXPECT_EQ(bits, kStatusDsr) << "still the report of 25000 µs";
  clock.Set(26000);
  ASSERT_TRUE(box.ModemStatus(handle, &bits));
  EXPECT_EQ(bits, 0u);
  box.Close(handle);
}

TEST_F(CachedStatusTest, ReadingsAreWrongWithoutASettleAndExactWithOne) {
  ASSERT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok);
  clock.SetStep(1);  // every look at the clock takes a microsecond
  const auto exact = [](const std::array<int, 7>& r) {
    return std::equal(r.begin() + 1, r.end(), kConstant.begin());
  };
  EXPECT_FALSE(exact(ReadSequence(port)));
  EXPECT_FALSE(exact(ReadSequence(port)));

  for (const std::uint32_t settle : {DefaultSettleUs(SimulatedAdapter(1000)), 1000u}) {
    ASSERT_EQ(port.Open(BoxPort{.name = "COM2", .settleUs = settle}), OpenStatus::Ok);
    const std::uint64_t before = box.CallCount();
    EXPECT_TRUE(exact(ReadSequence(port))) << settle;
    EXPECT_TRUE(exact(ReadSequence(port))) << settle;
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
