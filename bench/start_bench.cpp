// Start to first window, process and all: the program on the simulated box
// against a bare Qt window of the same size, side by side in one run. Each
// child ends as soon as its window has painted (first_paint).

#include <sys/wait.h>
#include <unistd.h>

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

void Run(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (!StartToFirstPaint(args)) {
      state.SkipWithError("first_paint did not paint (no display?)");
      return;
    }
  }
}

void BM_ProgramStartToFirstPaint(benchmark::State& state) {
  char folder[] = "/tmp/quarn-start-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  Run(state, {"--simulate", "--settings", std::string(folder) + "/QUARN610.INI"});
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProgramStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareWindowStartToFirstPaint(benchmark::State& state) {
  Run(state, {"--bare"});
}
BENCHMARK(BM_BareWindowStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
