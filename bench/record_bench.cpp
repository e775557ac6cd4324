// quarn610 record on the simulated box at 20 ms for 60 s of real time: how
// closely the samples keep their timetable, and what the run costs. Twice:
// with the lines going to /dev/null (standard output into a pipe costs the
// same), and to a regular file, which syncs every line to the disk. Takes
// two minutes.
//
// Counters, from the moment each line arrives (right after its reading):
// samples (3000 when no slot is lost); mean_error_ms, the mean of interval -
// 20 ms; jitter_ms, the mean of |interval - 20 ms|, and max_error_ms, its
// largest; drift_ms, how much later the samples of the last tenth of the run
// are behind their due times than those of the first tenth; cpu_percent, of
// one core, the whole process; targets_met, 1 when |mean_error_ms| <= 0.1,
// |drift_ms| <= 0.5 and cpu_percent <= 1.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/cli/record.h"
#include "app/cli/record_output.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"

namespace quarn {
namespace {

using Clock = std::chrono::steady_clock;

// Notes when each line arrives (right after its reading), then writes it.
class StampedOutput final : public RecordOutput {
 public:
  explicit StampedOutput(RecordOutput& inner) : inner_(inner) { stamps.reserve(4000); }
  bool Write(std::string_view text, std::string* error) override {
    stamps.push_back(Clock::now());
    return inner_.Write(text, error);
  }
  std::vector<Clock::time_point> stamps;

 private:
  RecordOutput& inner_;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);  // the output's sync thread included
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_Record20msFor60s(benchmark::State& state, bool toFile) {
  constexpr std::uint32_t kIntervalMs = 20;
  constexpr std::uint64_t kSeconds = 60;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quarn-record-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  for (auto _ : state) {
    const std::string path = toFile ? (dir / "log.txt").string() : "/dev/null";
    if (toFile) std::filesystem::remove(path);
    std::string message;
    int code = 0;
    auto file = FileOutput::Open(path, !toFile, &message, &code);
    if (!file) {
      state.SkipWithError(message.c_str());
      break;
    }
    StampedOutput output(*file);
    SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
    LineLink link(box);
    SignalPacer pacer;
    RecordOptions options;
    options.intervalMs = kIntervalMs;
    options.durationMs = kSeconds * 1000;

    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    std::ostringstream err;
    const int result =
        RecordCommand(link, BoxPort{"COM1"}, "COM1", options, pacer, output, err, false);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpu = CpuSeconds() - cpuBefore;
    if (result != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }

    const auto& s = output.stamps;
    const auto ms = [](Clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count();
    };
    if (s.size() < 20) {
      state.SkipWithError("too few samples");
      break;
    }
    double sum = 0, sumAbs = 0, maxAbs = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      const double error = ms(s[i] - s[i - 1]) - kIntervalMs;
      sum += error;
      sumAbs += std::abs(error);
      maxAbs = std::max(maxAbs, std::abs(error));
    }
    // Behind the due time, seen from the first sample; lost slots count as
    // the samples they are.
    const auto lag = [&](std::size_t i) {
      const double slot = std::round(ms(s[i] - s[0]) / kIntervalMs);
      return ms(s[i] - s[0]) - slot * kIntervalMs;
    };
    const std::size_t tenth = s.size() / 10;
    double early = 0, late = 0;
    for (std::size_t i = 0; i < tenth; ++i) {
      early += lag(i);
      late += lag(s.size() - 1 - i);
    }
    const double n = static_cast<double>(s.size() - 1);
    const double meanError = sum / n;
    const double drift = (late - early) / static_cast<double>(tenth);
    const double cpuPercent = cpu / wall * 100;
    state.counters["samples"] = static_cast<double>(s.size());
    state.counters["mean_error_ms"] = meanError;
    state.counters["jitter_ms"] = sumAbs / n;
    state.counters["max_error_ms"] = maxAbs;
    state.counters["drift_ms"] = drift;
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["targets_met"] =
        std::abs(meanError) <= 0.1 && std::abs(drift) <= 0.5 && cpuPercent <= 1.0 ? 1 : 0;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_Record20msFor60s, to_dev_null, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Record20msFor60s, to_file, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quarn
