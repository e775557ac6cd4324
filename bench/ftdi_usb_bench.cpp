// The program through an FT232R and an FT2232H emulated at the kernel's USB
// interface (the real libftdi and libusb), every URB and every line call on
// the tty taking 1 ms: the doctor's own figures for a reading each way, and
// the samples a 20 ms recording keeps. Compare ftdi_link_bench, the chip
// model's figures at the same 1 ms a transfer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/usb/emulated_ftdi.h"
#include "tests/usb/run_under_testbed.h"

namespace quarn::test {
namespace {

constexpr std::uint32_t kUsbRoundTripUs = 1000;

// doctor --bitbang: 20 readings through line calls, then 20 through
// bit-bang, each timed by the program.
void DoctorReadings(benchmark::State& state, FtdiChip kind) {
  std::string why;
  if (!EmulatedFtdi::Available(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::regex figures(R"(line calls ([0-9.]+) ms, bit-bang ([0-9.]+) ms a reading)");
  double lines = 0;
  double bitbang = 0;
  for (auto _ : state) {
    EmulatedFtdi chip({.chip = kind, .usbDelayUs = kUsbRoundTripUs});
    const ProgramRun run = RunQuarn610(chip, PortArgs(chip, {"doctor", "--bitbang"}));
    std::smatch match;
    if (run.exitCode != 0 || !std::regex_search(run.out, match, figures)) {
      state.SkipWithError(("the doctor failed: " + run.out + run.err).c_str());
      return;
    }
    lines += std::stod(match[1]);
    bitbang += std::stod(match[2]);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["line_ms"] = lines / n;
  state.counters["bitbang_ms"] = bitbang / n;
}
BENCHMARK_CAPTURE(DoctorReadings, FT232R, FtdiChip::Ft232R)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(DoctorReadings, FT2232H, FtdiChip::Ft2232H)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// record --bitbang at 20 ms for five seconds: the samples it keeps a second,
// and the transfers a sample takes.
void RecordingAt20Ms(benchmark::State& state, FtdiChip kind) {
  std::string why;
  if (!EmulatedFtdi::Available(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  constexpr double kSeconds = 5;
  double samples = 0;
  UsbCounts counts;
  for (auto _ : state) {
    EmulatedFtdi chip({.chip = kind, .usbDelayUs = kUsbRoundTripUs});
    const ProgramRun run = RunQuarn610(
        chip, PortArgs(chip, {"record", "--bitbang", "--interval", "20", "--duration", "5"}));
    if (run.exitCode != 0) {
      state.SkipWithError(("the recording failed: " + run.err).c_str());
      return;
    }
    int lines = -1;  // the header
    for (char c : run.out) lines += c == '\n' ? 1 : 0;
    samples += lines;
    const UsbCounts c = chip.Counts();
    counts.control += c.control;
    counts.bulkOut += c.bulkOut;
    counts.bulkIn += c.bulkIn;
  }
  state.counters["samples_per_s"] = samples / kSeconds / static_cast<double>(state.iterations());
  state.counters["writes_per_sample"] = counts.bulkOut / samples;
  state.counters["reads_per_sample"] = counts.bulkIn / samples;
}
BENCHMARK_CAPTURE(RecordingAt20Ms, FT232R, FtdiChip::Ft232R)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(RecordingAt20Ms, FT2232H, FtdiChip::Ft2232H)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace quarn::test

BENCHMARK_MAIN();
