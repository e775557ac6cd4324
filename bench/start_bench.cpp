// Start to first window, process and all: the program on the simulated box
// against a bare Qt window of the same size, side by side in one run. Each
// child ends as soon as its window has painted (first_paint).

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::string FirstPaintProgram() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  self.resize(n > 0 ? std::size_t(n) : 0);
  return self.substr(0, self.rfind('/') + 1) + "first_paint";
}

// Runs first_paint with args until it says it painted; false if it did not.
bool StartToFirstPaint(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  const std::string program = FirstPaintProgram();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string said;
  char buffer[64];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) said.append(buffer, std::size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said.find("painted") != std::string::npos;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each iteration starts the program and then a bare window: the machine's
// moods fall on both alike, and the ratio of the medians is the figure.
void BM_StartToFirstPaint(benchmark::State& state) {
  char folder[] = "/tmp/quarn-start-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::vector<std::string> program{"--simulate", "--settings",
                                         std::string(folder) + "/QUARN610.INI"};
  const std::vector<std::string> bare{"--bare"};
  std::vector<double> programMs;
  std::vector<double> bareMs;
  const auto timed = [](const std::vector<std::string>& args, std::vector<double>* ms) {
    const auto start = std::chrono::steady_clock::now();
    if (!StartToFirstPaint(args)) return false;
    ms->push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    return true;
  };
  for (auto _ : state) {
    if (!timed(program, &programMs) || !timed(bare, &bareMs)) {
      state.SkipWithError("first_paint did not paint (no display?)");
      break;
    }
  }
  std::filesystem::remove_all(folder);
  if (programMs.empty()) return;
  state.counters["program_ms"] = Median(programMs);
  state.counters["bare_ms"] = Median(bareMs);
  state.counters["ratio"] = Median(programMs) / Median(bareMs);
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace
