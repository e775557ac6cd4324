#include "device/ftdi/ftdi_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quarn {
namespace {

// What a chip in synchronous bit-bang mode returns for the bytes written:
// byte i comes back with the pins as they were at the end of step i - 1
// (the inputs from `inputs`, the outputs as the previous byte set them).
std::vector<std::uint8_t> Loopback(const std::vector<std::uint8_t>& bytes,
                                   const std::function<std::uint8_t(int step)>& inputs) {
  std::vector<std::uint8_t> returned;
  std::uint8_t outputs = kIdlePins;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t in = inputs(static_cast<int>(i) - 1);
    returned.push_back(static_cast<std::uint8_t>((in & ~kBitbangOutputs) | outputs));
    outputs = bytes[i] & kBitbangOutputs;
  }
  return returned;
}

bool DtrOn(std::uint8_t pins) {
  return (pins & kPinDtr) == 0;
}
bool RtsOn(std::uint8_t pins) {
  return (pins & kPinRts) == 0;
}

// The steps at which each DTR-on phase starts and ends (exclusive).
std::vector<std::pair<int, int>> DtrOnPhases(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::pair<int, int>> phases;
  for (int i = 0; i < static_cast<int>(bytes.size()); ++i) {
    const bool on = DtrOn(bytes[static_cast<std::size_t>(i)]);
    const bool before = i > 0 && DtrOn(bytes[static_cast<std::size_t>(i - 1)]);
    if (on && !before) phases.push_back({i, i});
    if (on) phases.back().second = i + 1;
  }
  return phases;
}

constexpr std::uint8_t kNothingOn = 0xFF;

TEST(FtdiStreamTest, AReadingKeepsTheBreakAndClocksSeventyPulsesTheBoxCanFollow) {
  const struct {
    int phase;
    int window;
  } cases[] = {{1, 4}, {1, 288}, {2, 9}, {3, 2}, {5, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", window " << c.window);
    const BitbangStream stream = BuildStream(kReadingAddresses, c.phase, c.window);
    const int window = std::max(c.window, c.phase);
    // Twenty phases a cycle, and one more each time RTS changes (fourteen
    // times in a reading).
    EXPECT_EQ(stream.bytes.size(), static_cast<std::size_t>(154 * c.phase + 7 * window + 1));
    for (const std::uint8_t byte : stream.bytes) {
      ASSERT_EQ(byte & kPinTxd, 0) << "TXD out of break";
      ASSERT_EQ(byte & ~kBitbangOutputs, 0) << "a bit on an input pin";
    }
    EXPECT_EQ(stream.bytes.front(), PinsFor(false, false, true));  // address bit 3 of 0
    EXPECT_EQ(stream.bytes.back(), kIdlePins);
    const StreamLevels levels = MeasureLevels(stream.bytes);
    EXPECT_EQ(levels.dtrRisingEdges, 70);
    EXPECT_EQ(levels.rtsMovesWithDtrOn, 0);
    EXPECT_EQ(levels.shortestLevelSteps, c.phase);
    for (const auto& [start, end] : DtrOnPhases(stream.bytes)) EXPECT_EQ(end - start, c.phase);
  }
}

TEST(FtdiStreamTest, AddressBitsGoOutOnRtsMsbFirstAroundEachRisingEdge) {
  // RTS at pulses 1..4; pulses 5..10 send zeros. Only the low four bits go.
  const struct {
    int address;
    const char* bits;
    int phases;  // in the cycle, besides its window
  } cases[] = {{0, "0000", 20}, {6, "0110", 22}, {15, "1111", 21}, {17, "0001", 22}};
  for (const auto& [address, bits, phases] : cases) {
    SCOPED_TRACE(address);
    const std::array<int, 1> addresses{address};
    const int phase = 2;
    const BitbangStream stream = BuildStream(addresses, phase, 4);
    EXPECT_EQ(stream.bytes.size(), static_cast<std::size_t>(phases * phase + 4 + 1));
    const auto dtrOn = DtrOnPhases(stream.bytes);
    ASSERT_EQ(dtrOn.size(), 10u);
    for (std::size_t pulse = 0; pulse < 10; ++pulse) {
      const bool on = pulse < 4 && bits[pulse] == '1';
      // RTS holds the bit for a whole phase before the edge and after it.
      const auto [start, end] = dtrOn[pulse];
      for (int i = start - phase; i < end + phase; ++i) {
        EXPECT_EQ(RtsOn(stream.bytes[static_cast<std::size_t>(i)]), on)
            << "pulse " << pulse + 1 << ", step " << i;
      }
    }
  }
}

TEST(FtdiStreamTest, CtsIsTakenAtTheEndOfEachDtrOnPhase) {
  // CTS patterns from the read cycle's edge cases, and one that changes at
  // every pulse.
  const struct {
    unsigned pattern;  // bit 9: the first pulse
    std::uint16_t raw;
  } cases[] = {{0x3FF, 1023}, {0, 0}, {0x200, 512}, {0x001, 1}, {0x2AA, 0x2AA}, {0x155, 0x155}};
  for (const int phase : {1, 3}) {
    const std::array<int, 2> addresses{3, 4};
    const BitbangStream stream = BuildStream(addresses, phase, 5);
    const auto phases = DtrOnPhases(stream.bytes);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << ", pattern " << c.pattern);
      // The box shows each bit only once the phase has started, and DSR at
      // every step: a decoder that samples the first step of the phase, or
      // the step after it, reads another value.
      const auto inputs = [&](int step) -> std::uint8_t {
        for (std::size_t k = 0; k < phases.size(); ++k) {
          const auto [start, end] = phases[k];
          const unsigned bit = (c.pattern >> (9 - k % 10)) & 1u;
          if (step == end - 1 && bit == 1) return kNothingOn & ~kPinCts & ~kPinDsr;
        }
        return kNothingOn & ~kPinDsr;
      };
      const auto answers = DecodeStream(stream, Loopback(stream.bytes, inputs));
      ASSERT_EQ(answers.size(), 2u);
      EXPECT_EQ(answers[0].raw, c.raw);
      EXPECT_EQ(answers[1].raw, c.raw);
    }
  }
}

TEST(FtdiStreamTest, DsrIsLookedForFromDtrFallingAtPulseTenToTheEndOfTheWindow) {
  const int phase = 2;
  const int window = 6;
  const std::array<int, 1> addresses{1};
  const BitbangStream stream = BuildStream(addresses, phase, window);
  const int fall = DtrOnPhases(stream.bytes).back().second;  // pulse 10's DTR goes off here
  const struct {
    const char* name;
    int from;  // DSR on from this step on (relative to the fall)
    int until;
    int dsrStep;
  } cases[] = {
      {"at once", 0, 1000, 0},
      {"mid-window", 3, 1000, 3},
      {"at the last step", window - 1, 1000, window - 1},
      {"after the window", window, 1000, -1},
      {"only during the pulses", -40, 0, -1},
      {"never", 1000, 1000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto inputs = [&](int step) -> std::uint8_t {
      const int at = step - fall;
      return at >= c.from && at < c.until ? kNothingOn & ~kPinDsr : kNothingOn;
    };
    const auto answers = DecodeStream(stream, Loopback(stream.bytes, inputs));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].dsrStep, c.dsrStep);
  }
}

TEST(FtdiStreamTest, BytesThatDidNotComeBackAnswerNothing) {
  const BitbangStream stream = BuildStream(kReadingAddresses, 1, 4);
  const std::vector<std::uint8_t> half(stream.bytes.size() / 2, 0x00);  // everything on
  const auto answers = DecodeStream(stream, half);
  ASSERT_EQ(answers.size(), 7u);
  EXPECT_GE(answers[2].dsrStep, 0);
  EXPECT_EQ(answers[6].dsrStep, -1);
  EXPECT_EQ(answers[6].raw, 0);
}

TEST(FtdiStreamTest, PlanSizesEveryLevelAndTheWaitForTheShortestStep) {
  const struct {
    int baud;
    std::uint32_t shortestStepNs;
    int phaseSteps;
    int fullPadSteps;
  } cases[] = {
      {kDefaultBitbangBaud, 10416, 1, 289},
      {3000, 5208, 2, 577},
      {10, 156250, 1, 20},  // raised to the lowest rate
      {kHighestBitbangBaud, 20, 500, 150000},
      {5000000, 20, 500, 150000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    const StepPlan plan = PlanSteps(c.baud);
    EXPECT_EQ(plan.shortestStepNs, c.shortestStepNs);
    EXPECT_EQ(plan.phaseSteps, c.phaseSteps);
    EXPECT_EQ(plan.fullPadSteps, c.fullPadSteps);
  }
  for (int baud = kLowestBitbangBaud; baud <= kHighestBitbangBaud; baud += 997) {
    const StepPlan plan = PlanSteps(baud);
    ASSERT_GE(std::uint64_t{plan.shortestStepNs} * plan.phaseSteps, kShortestLevelNs) << baud;
    ASSERT_GE(std::uint64_t{plan.shortestStepNs} * plan.fullPadSteps, kFullPadNs) << baud;
  }
}

TEST(FtdiStreamTest, WindowIsTheFullWaitUntilConversionsAreSeenThenAMultipleOfTheLongest) {
  const auto answers = [](std::vector<int> steps) {
    std::vector<CycleAnswer> a;
    for (const int s : steps) a.push_back({.raw = 0, .dsrStep = s});
    return a;
  };
  PadPolicy pad(300, 1);
  EXPECT_EQ(pad.WindowSteps(), 300);
  pad.Seen(answers({0, 0, 0}));
  EXPECT_EQ(pad.WindowSteps(), PadPolicy::kShortestWindowSteps);
  pad.Seen(answers({0, 5, 2}));
  EXPECT_EQ(pad.WindowSteps(), 18);
  pad.Seen(answers({1}));  // shorter conversions do not shrink it
  EXPECT_EQ(pad.WindowSteps(), 18);
  pad.Seen(answers({250}));
  EXPECT_EQ(pad.WindowSteps(), 300);  // never beyond the full wait
  pad.Forget();
  EXPECT_EQ(pad.WindowSteps(), 300);

  // Never shorter than a phase either: pulse 10's DTR-off phase is in it.
  PadPolicy slow(50, 7);
  slow.Seen(answers({0}));
  EXPECT_EQ(slow.WindowSteps(), 7);
}

}  // namespace
}  // namespace quarn
