// quarn610 record on the simulated box at 20 ms for 60 s of real time, with
// its lines going to a file as in unattended logging: how closely the
// samples keep their timetable, and what the run costs. Takes a minute.
//
// Counters: samples (3000 when no slot is lost), mean_error_ms (mean of
// interval - 20 ms), mean_abs_error_ms (mean of |interval - 20 ms|),
// max_abs_error_ms, end_lag_ms and max_lag_ms (how far a sample is behind
// its due time, seen from the first: no drift keeps both flat), cpu_percent
// (of one core), targets_met (1 when mean_abs_error_ms <= 0.1, max_lag_ms
// <= 1, no slot lost and cpu_percent <= 1).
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
#include "device/simulated_box.h"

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

void BM_Record20msFor60s(benchmark::State& state) {
  constexpr std::uint32_t kIntervalMs = 20;
  const auto seconds = static_cast<std::uint64_t>(state.range(0));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quarn-record-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  for (auto _ : state) {
    const std::string path = (dir / "log.txt").string();
    std::filesystem::remove(path);
    std::string message;
    int code = 0;
    auto file = FileOutput::Open(path, false, &message, &code);
    if (!file) {
      state.SkipWithError(message.c_str());
      break;
    }
    StampedOutput output(*file);
    SimulatedBoxDriver box(SimulatedBoxDriver::DemoSignal());
    SignalPacer pacer;
    RecordOptions options;
    options.intervalMs = kIntervalMs;
    options.durationMs = seconds * 1000;

    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    std::ostringstream err;
    const int result = RecordCommand(box, "COM1", "COM1", options, pacer, output, err, false);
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
    double sum = 0, sumAbs = 0, maxAbs = 0, maxLag = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      const double error = ms(s[i] - s[i - 1]) - kIntervalMs;
      sum += error;
      sumAbs += std::abs(error);
      maxAbs = std::max(maxAbs, std::abs(error));
      maxLag = std::max(maxLag, std::abs(ms(s[i] - s[0]) - static_cast<double>(i * kIntervalMs)));
    }
    const double n = static_cast<double>(s.size() > 1 ? s.size() - 1 : 1);
    const double endLag =
        ms(s.back() - s.front()) - static_cast<double>((s.size() - 1) * kIntervalMs);
    const double cpuPercent = cpu / wall * 100;
    const bool met = sumAbs / n <= 0.1 && maxLag <= 1.0 &&
                     s.size() == seconds * 1000 / kIntervalMs && cpuPercent <= 1.0;
    state.counters["samples"] = static_cast<double>(s.size());
    state.counters["mean_error_ms"] = sum / n;
    state.counters["mean_abs_error_ms"] = sumAbs / n;
    state.counters["max_abs_error_ms"] = maxAbs;
    state.counters["end_lag_ms"] = endLag;
    state.counters["max_lag_ms"] = maxLag;
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["targets_met"] = met ? 1 : 0;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Record20msFor60s)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quarn
