#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quarn {

// An FTDI chip in synchronous bit-bang mode: every byte written sets the
// output pins for one step, and for every byte written the chip returns one
// byte with all pins as they were just before that byte's outputs applied.

// The bit-bang pins of every FTDI UART chip.
inline constexpr std::uint8_t kPinTxd = 0x01;
inline constexpr std::uint8_t kPinRxd = 0x02;
inline constexpr std::uint8_t kPinRts = 0x04;
inline constexpr std::uint8_t kPinCts = 0x08;
inline constexpr std::uint8_t kPinDtr = 0x10;
inline constexpr std::uint8_t kPinDsr = 0x20;
inline constexpr std::uint8_t kPinDcd = 0x40;
inline constexpr std::uint8_t kPinRi = 0x80;
// The pins the link drives.
inline constexpr std::uint8_t kBitbangOutputs = kPinTxd | kPinRts | kPinDtr;

// The byte that puts the lines so. The cable's RS-232 transceiver inverts
// every line: a line that is on, and TXD in break, is a 0 bit.
constexpr std::uint8_t PinsFor(bool rtsOn, bool dtrOn, bool breakOn) {
  return static_cast<std::uint8_t>((rtsOn ? 0 : kPinRts) | (dtrOn ? 0 : kPinDtr) |
                                   (breakOn ? 0 : kPinTxd));
}
// DTR and RTS off, TXD in break: the box powered and at rest.
inline constexpr std::uint8_t kIdlePins = PinsFor(false, false, true);
// The break released as well: the box without power.
inline constexpr std::uint8_t kReleasedPins = PinsFor(false, false, false);

constexpr bool CtsOn(std::uint8_t pins) {
  return (pins & kPinCts) == 0;
}
constexpr bool DsrOn(std::uint8_t pins) {
  return (pins & kPinDsr) == 0;
}

// The box follows a level of DTR or RTS only if it lasts this long.
inline constexpr std::uint32_t kShortestLevelNs = 10000;
// The chip steps at most this many times a second per unit of the baud rate
// given to libftdi (which sets four times that rate in bit-bang mode, and
// the chip's bit-bang clock runs up to sixteen times the rate set). The real
// rate differs by chip and is not assumed: streams are sized as if every
// step were this short, and a slower chip only makes the pulses longer.
inline constexpr std::uint32_t kStepsPerBaud = 64;
// A step no shorter than the shortest level, on every chip.
inline constexpr int kDefaultBitbangBaud = 1500;
inline constexpr int kLowestBitbangBaud = 100;
inline constexpr int kHighestBitbangBaud = 750000;
// How long a cycle waits for DSR at most, as the read cycle does.
inline constexpr std::uint32_t kFullPadNs = 3000000;

// How many steps make each part of a stream at one baud rate.
struct StepPlan {
  std::uint32_t shortestStepNs = 0;
  int phaseSteps = 1;    // each third of a clock pulse: RTS set, DTR on, DTR off
  int fullPadSteps = 1;  // the DSR wait of the read cycle
};

// The plan for a baud rate (clamped to the lowest..highest rate).
StepPlan PlanSteps(int baud);

// Where one cycle's answers are in the bytes the chip returns.
struct CycleMarks {
  int address = 0;
  std::array<int, 10> ctsAt{};  // the samples taken at the end of each pulse's DTR-on phase
  int windowAt = 0;             // the first DSR sample after pulse 10's falling edge
  int windowSteps = 0;          // DSR samples from there on
};

// The bytes of cycles with the given addresses, one after another, and
// where to find their answers. Every level of DTR, and of RTS before DTR
// rises and after it falls, lasts phaseSteps: each pulse is phaseSteps with
// DTR off and RTS at the bit, then phaseSteps with DTR on; where the bit
// differs from the one before, the old bit stays for phaseSteps after DTR's
// fall. After pulse 10's DTR-on phase come windowSteps (at least
// phaseSteps) at rest in which DSR is looked for. One byte at rest follows
// the last cycle, so that its last step is sampled too. TXD is in break in
// every byte.
struct BitbangStream {
  std::vector<std::uint8_t> bytes;
  std::vector<CycleMarks> cycles;
};
BitbangStream BuildStream(std::span<const int> addresses, int phaseSteps, int windowSteps);

// The addresses of one reading: address 0 primes the converter, 1..6 read.
inline constexpr std::array<int, 7> kReadingAddresses{0, 1, 2, 3, 4, 5, 6};

// One cycle's answer: the ten CTS samples (the first is the MSB), and where
// in its window DSR was first on (-1: never).
struct CycleAnswer {
  std::uint16_t raw = 0;
  int dsrStep = -1;
};

// The answers of the stream's cycles in the bytes it returned (as many as
// it wrote).
std::vector<CycleAnswer> DecodeStream(const BitbangStream& stream,
                                      std::span<const std::uint8_t> returned);

// The shortest time DTR or RTS holds a level, in steps, and whether RTS ever
// moves while DTR is on or at DTR's edges; what the box needs checked.
struct StreamLevels {
  int shortestLevelSteps = 0;
  int rtsMovesWithDtrOn = 0;
  int dtrRisingEdges = 0;
};
StreamLevels MeasureLevels(std::span<const std::uint8_t> bytes);

// The DSR window: the whole wait of the read cycle until a conversion has
// been seen, then a safe multiple of the longest conversion seen.
class PadPolicy {
 public:
  explicit PadPolicy(int fullPadSteps, int phaseSteps);

  // Three times the longest conversion seen: the window still covers it when
  // the steps come out at half the width they had then (uneven steps), and
  // a conversion that takes a little longer.
  static constexpr int kMultiple = 3;
  static constexpr int kShortestWindowSteps = 4;

  int WindowSteps() const;
  int FullWindowSteps() const { return full_; }
  // An answered reading's DSR positions (steps into each window).
  void Seen(std::span<const CycleAnswer> answers);
  // Back to the full wait: nothing known about the box (it stopped answering).
  void Forget() { longest_ = -1; }

 private:
  int full_;
  int shortest_;
  int longest_ = -1;
};

}  // namespace quarn
