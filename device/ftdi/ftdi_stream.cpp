#include "device/ftdi/ftdi_stream.h"

#include <algorithm>
#include <limits>

namespace quarn {

namespace {

int CeilDiv(std::uint64_t a, std::uint64_t b) {
  return static_cast<int>((a + b - 1) / b);
}

void Append(std::vector<std::uint8_t>& bytes, std::uint8_t pins, int steps) {
  bytes.insert(bytes.end(), static_cast<std::size_t>(steps), pins);
}

}  // namespace

StepPlan PlanSteps(int baud) {
  const auto rate =
      static_cast<std::uint64_t>(std::clamp(baud, kLowestBitbangBaud, kHighestBitbangBaud));
  StepPlan plan;
  plan.shortestStepNs = static_cast<std::uint32_t>(1000000000ull / (kStepsPerBaud * rate));
  plan.phaseSteps = CeilDiv(kShortestLevelNs, plan.shortestStepNs);
  plan.fullPadSteps = CeilDiv(kFullPadNs, plan.shortestStepNs);
  return plan;
}

BitbangStream BuildStream(std::span<const int> addresses, int phaseSteps, int windowSteps) {
  BitbangStream stream;
  const int phase = std::max(phaseSteps, 1);
  const int window = std::max(windowSteps, phase);
  for (const int address : addresses) {
    CycleMarks marks;
    marks.address = address;
    // The low four address bits go out MSB first; zeros follow.
    unsigned shift = (static_cast<unsigned>(address) & 0xFu) << 4;
    bool rts = false;  // at rest before the cycle
    for (int pulse = 0; pulse < 10; ++pulse) {
      const bool bit = (shift & 0x80u) != 0;
      shift <<= 1;
      // A new bit waits a phase after DTR's fall before RTS moves.
      if (pulse > 0 && bit != rts) Append(stream.bytes, PinsFor(rts, false, true), phase);
      rts = bit;
      Append(stream.bytes, PinsFor(rts, false, true), phase);
      Append(stream.bytes, PinsFor(rts, true, true), phase);
      // The byte after the DTR-on phase returns the pins at its end.
      marks.ctsAt[static_cast<std::size_t>(pulse)] = static_cast<int>(stream.bytes.size());
    }
    // Pulse 10's DTR-off phase opens the window (RTS is off by then).
    marks.windowAt = static_cast<int>(stream.bytes.size()) + 1;
    marks.windowSteps = window;
    Append(stream.bytes, kIdlePins, window);
    stream.cycles.push_back(marks);
  }
  stream.bytes.push_back(kIdlePins);
  return stream;
}

std::vector<CycleAnswer> DecodeStream(const BitbangStream& stream,
                                      std::span<const std::uint8_t> returned) {
  std::vector<CycleAnswer> answers;
  const auto at = [&](int index) {
    return static_cast<std::size_t>(index) < returned.size()
               ? returned[static_cast<std::size_t>(index)]
               : std::uint8_t{0xFF};  // not returned: nothing on
  };
  for (const CycleMarks& marks : stream.cycles) {
    CycleAnswer answer;
    for (const int index : marks.ctsAt) {
      answer.raw = static_cast<std::uint16_t>((answer.raw << 1) | (CtsOn(at(index)) ? 1u : 0u));
    }
    for (int step = 0; step < marks.windowSteps; ++step) {
      if (DsrOn(at(marks.windowAt + step))) {
        answer.dsrStep = step;
        break;
      }
    }
    answers.push_back(answer);
  }
  return answers;
}

StreamLevels MeasureLevels(std::span<const std::uint8_t> bytes) {
  StreamLevels levels;
  levels.shortestLevelSteps = std::numeric_limits<int>::max();
  std::uint8_t before = kIdlePins;
  int lastChange = -1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t pins = bytes[i];
    const std::uint8_t moved = static_cast<std::uint8_t>((pins ^ before) & (kPinRts | kPinDtr));
    if (moved != 0) {
      const int at = static_cast<int>(i);
      if (lastChange >= 0)
        levels.shortestLevelSteps = std::min(levels.shortestLevelSteps, at - lastChange);
      if ((moved & (kPinRts | kPinDtr)) == (kPinRts | kPinDtr)) levels.shortestLevelSteps = 0;
      const bool dtrWasOn = (before & kPinDtr) == 0;
      const bool dtrIsOn = (pins & kPinDtr) == 0;
      if ((moved & kPinRts) != 0 && (dtrWasOn || dtrIsOn)) ++levels.rtsMovesWithDtrOn;
      if ((moved & kPinDtr) != 0 && dtrIsOn) ++levels.dtrRisingEdges;
      lastChange = at;
    }
    before = pins;
  }
  if (lastChange < 0 || levels.shortestLevelSteps == std::numeric_limits<int>::max()) {
    levels.shortestLevelSteps = 0;
  }
  return levels;
}

PadPolicy::PadPolicy(int fullPadSteps, int phaseSteps)
    : full_(std::max(fullPadSteps, 1)), shortest_(std::max(kShortestWindowSteps, phaseSteps)) {}

int PadPolicy::WindowSteps() const {
  if (longest_ < 0) return full_;
  const long long window = static_cast<long long>(kMultiple) * (longest_ + 1);
  return static_cast<int>(std::clamp<long long>(window, shortest_, full_));
}

void PadPolicy::Seen(std::span<const CycleAnswer> answers) {
  for (const CycleAnswer& answer : answers) longest_ = std::max(longest_, answer.dsrStep);
}

}  // namespace quarn
