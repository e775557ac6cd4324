#include "device/serial/read_cycle.h"

#include <gtest/gtest.h>

#include "device/clock.h"
#include "device/serial/port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_driver.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

class ReadCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
    clock.Set(5000);
    driver.Clear();
  }

  // CTS on at the samples whose bit is set in `pattern` (bit 9 = first
  // sample), DSR on at every query.
  void CtsPattern(unsigned pattern) {
    driver.status = [pattern](int n) -> std::optional<unsigned> {
      const bool cts = n < 10 && ((pattern >> (9 - n)) & 1u) != 0;
      return (cts ? kStatusCts : 0u) | kStatusDsr;
    };
  }

  FakeClock clock{5000, 0};
  ScopedClock clockInUse{&clock};
  test::ScriptedDriver driver{&clock};
  Port port{driver};
};

// The calls of one cycle whose RTS bits are `rts` (pulse 1 first) and whose
// DSR is on at once.
Calls CycleCalls(const std::vector<int>& rts) {
  Calls calls;
  for (int bit : rts) {
    calls.push_back("rts(7," + std::to_string(bit) + ")");
    calls.push_back("dtr(7,1)");
    calls.push_back("status(7)");
    calls.push_back("dtr(7,0)");
  }
  calls.push_back("status(7)");
  return calls;
}

TEST_F(ReadCycleTest, AddressBitsGoOutOnRtsOnePulseAtATime) {
  const struct {
    int address;
    std::vector<int> rts;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {6, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      {17, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},  // only the low four bits
      {15, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    driver.Clear();
    ReadChannel(port, c.address);
    EXPECT_EQ(driver.calls, CycleCalls(c.rts)) << "address " << c.address;
  }
}

TEST_F(ReadCycleTest, CtsSamplesFormTheReadingMsbFirst) {
  for (unsigned pattern : {1023u, 0u, 512u, 1u, 0x2AAu, 0x155u, 700u}) {
    driver.Clear();
    CtsPattern(pattern);
    EXPECT_EQ(ReadChannel(port, 1), pattern);
  }
}

TEST_F(ReadCycleTest, DsrAlreadyOnEndsTheCycleWithoutWaiting) {
  CtsPattern(0);
  const std::uint64_t reads = clock.Reads();
  ReadChannel(port, 3);
  EXPECT_EQ(driver.statusQueries, 11);
  EXPECT_EQ(clock.Reads() - reads, 1u);  // the stopwatch start only
}

TEST_F(ReadCycleTest, DsrWaitEndsWhenTheClockReaches3Ms) {
  for (std::uint32_t start : {5000u, 0xFFFFFFFEu}) {  // also across the wrap
    clock.Set(start);
    driver.Clear();
    driver.statusMs = 1;  // each status query takes one millisecond
    driver.status = [](int) { return 0u; };
    ReadChannel(port, 2);
    // Ten CTS samples, then DSR polls at 0, 1 and 2 ms after the stopwatch start.
    EXPECT_EQ(driver.statusQueries, 13) << start;
    EXPECT_EQ(static_cast<std::uint32_t>(clock.Peek() - start), 13u);
  }
}

TEST_F(ReadCycleTest, DsrArrivingDuringTheWaitEndsIt) {
  driver.statusMs = 1;
  driver.status = [](int n) { return n >= 11 ? kStatusDsr : 0u; };
  ReadChannel(port, 2);
  EXPECT_EQ(driver.statusQueries, 12);
}

TEST_F(ReadCycleTest, SequencePrimesWithAddressZeroThenReadsOneToSix) {
  driver.status = [](int n) -> std::optional<unsigned> {
    // Each cycle of 11 queries returns 100 times its place in the sequence.
    const int cycle = n / 11;
    const int sample = n % 11;
    const bool cts = sample < 10 && ((static_cast<unsigned>(cycle * 100) >> (9 - sample)) & 1u);
    return (cts ? kStatusCts : 0u) | kStatusDsr;
  };
  const auto readings = ReadSequence(port);
  EXPECT_EQ(readings, (std::array<int, 7>{0, 100, 200, 300, 400, 500, 600}));
  ASSERT_EQ(driver.calls.size(), 287u);
  // The cycle with address k puts k on RTS.
  for (int k = 0; k <= 6; ++k) {
    std::string bits;
    for (int pulse = 0; pulse < 4; ++pulse) {
      bits += driver.calls[static_cast<std::size_t>(k * 41 + pulse * 4)].substr(6, 1);
    }
    EXPECT_EQ(std::stoi(bits, nullptr, 2), k);
  }
}

// Notes the clock's reading at every call that reaches the driver.
class UsStamps final : public ForwardingLineDriver {
 public:
  UsStamps(LineDriver& inner, FakeUsClock& clock) : ForwardingLineDriver(inner), clock_(clock) {}
  std::vector<std::uint64_t> at;
  std::vector<bool> isStatus;

  bool SetRts(int h, bool on) override { return Note(false, inner().SetRts(h, on)); }
  bool SetDtr(int h, bool on) override { return Note(false, inner().SetDtr(h, on)); }
  bool SetBreak(int h, bool on) override { return Note(false, inner().SetBreak(h, on)); }
  bool ModemStatus(int h, unsigned* bits) override {
    return Note(true, inner().ModemStatus(h, bits));
  }

 private:
  bool Note(bool status, bool ok) {
    at.push_back(clock_.Peek());
    isStatus.push_back(status);
    return ok;
  }
  FakeUsClock& clock_;
};

TEST(SettleTest, EveryStatusReadAfterALineChangeWaitsAndNoOtherCallDoes) {
  FakeUsClock clock{0, 1};
  const ScopedClock clockInUse(&clock);
  test::ScriptedDriver driver(nullptr);
  // DSR comes at the second poll of each cycle's wait.
  driver.status = [](int n) { return n % 12 == 10 ? 0u : kStatusDsr; };
  UsStamps stamps(driver, clock);
  Port port(stamps);

  ASSERT_EQ(port.Open(BoxPort{.name = "COM1", .settleUs = 500}), OpenStatus::Ok);
  EXPECT_EQ(port.SettleUs(), 500u);
  const auto read = [&] {
    driver.Clear();
    stamps.at.clear();
    stamps.isStatus.clear();
    ReadSequence(port);
  };
  read();
  const std::vector<std::string> settledCalls = driver.calls;
  int waits = 0;
  for (std::size_t i = 1; i < stamps.at.size(); ++i) {
    const std::uint64_t gap = stamps.at[i] - stamps.at[i - 1];
    const bool afterChange = stamps.isStatus[i] && !stamps.isStatus[i - 1];
    EXPECT_EQ(gap >= 500, afterChange) << "call " << i << ": " << settledCalls[i];
    waits += afterChange ? 1 : 0;
  }
  EXPECT_EQ(waits, 7 * 11);  // ten CTS samples and the first DSR poll of each cycle

  // Without a settle time the calls are the same and nothing waits.
  ASSERT_EQ(port.Open(BoxPort{"COM1"}), OpenStatus::Ok);
  EXPECT_EQ(port.SettleUs(), 0u);
  read();
  EXPECT_EQ(driver.calls, settledCalls);
  for (std::size_t i = 1; i < stamps.at.size(); ++i) {
    EXPECT_LT(stamps.at[i] - stamps.at[i - 1], 500u) << "call " << i;
  }
}

TEST(ReadWithoutPortTest, SequenceReturnsZerosWithoutWaiting) {
  FakeClock clock{0, 1};
  const ScopedClock clockInUse(&clock);
  test::ScriptedDriver driver(&clock);
  Port none(driver);
  EXPECT_EQ(ReadSequence(none), (std::array<int, 7>{}));
  EXPECT_EQ(clock.Reads(), 7u);  // one stopwatch start per cycle, no polling
}

}  // namespace
}  // namespace quarn
