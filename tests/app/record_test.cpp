// The record command: its run on the simulated box with a hand-set clock,
// its output files, its refusals, and the program itself stopped and killed
// in the middle of a run.
#include "app/cli/record.h"

#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/record_output.h"
#include "device/adapters/adapter.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"
#include "tests/app/run_quarn610.h"
#include "tests/support/fake_clock.h"
#include "tests/support/in_child.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The timetable's clock, set by hand: a wait moves it to the due time (and
// later, when the test says the wake-up was late); a stop comes at the wait
// the test names.
class FakePacer final : public RecordPacer {
 public:
  explicit FakePacer(FakeClock& clock) : clock_(clock) {}
  std::uint32_t NowMs() override { return clock_.Peek(); }
  bool WaitUntil(std::uint32_t dueMs) override {
    dues.push_back(dueMs);
    if (stopAtWait && dues.size() == *stopAtWait) return false;
    if (static_cast<std::int32_t>(dueMs - clock_.Peek()) > 0) clock_.Set(dueMs);
    if (lateMs) clock_.Advance(lateMs(dues.size() - 1));
    return true;
  }

  std::vector<std::uint32_t> dues;
  std::optional<std::size_t> stopAtWait;  // 1-based
  std::function<std::uint32_t(std::size_t wait)> lateMs;

 private:
  FakeClock& clock_;
};

// Keeps what is written; fails from the write the test names on.
class MemoryOutput final : public RecordOutput {
 public:
  bool Write(std::string_view text, std::string* error) override {
    if (failAtWrite && ++writes >= *failAtWrite) {
      *error = "No space left on device";
      return false;
    }
    this->text += text;
    return true;
  }
  void Discard() override { discarded = true; }

  std::string text;
  bool discarded = false;
  int writes = 0;
  std::optional<int> failAtWrite;  // 1-based
};

// Every reading is 77 status queries on a box that answers at once (7 cycles
// of 10 bits and one ready check); this lets a test act within reading k.
constexpr int kStatusPerReading = 77;

// Passes the box's answers on until the test changes them: the device goes
// (every call fails, the reason "gone") or the box falls silent (DSR stays low), from a
// given status query on; and a reading may take time on the timetable's clock.
class FaultyDriver final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  enum class Fault { None, Gone, Silent, NoModemLines };
  Fault fault = Fault::None;
  int faultFromStatus = 0;
  std::function<void(int status)> onStatus;

  bool SetRts(int h, bool on) override { return Faulty() ? Fail() : inner().SetRts(h, on); }
  bool SetDtr(int h, bool on) override { return Faulty() ? Fail() : inner().SetDtr(h, on); }
  bool ModemStatus(int h, unsigned* bits) override {
    if (onStatus) onStatus(status_);
    ++status_;
    if (Faulty()) return Fail();
    if (!inner().ModemStatus(h, bits)) return false;
    if (fault == Fault::Silent && status_ > faultFromStatus) *bits &= ~kStatusDsr;
    return true;
  }

 private:
  bool Faulty() const {
    return (fault == Fault::Gone || fault == Fault::NoModemLines) && status_ > faultFromStatus;
  }
  bool Fail() {
    lastFault_ = fault == Fault::Gone ? LineFault::Gone : LineFault::NoModemLines;
    return false;
  }
  LineFault LastFault() const override { return lastFault_; }

  int status_ = 0;
  LineFault lastFault_ = LineFault::None;
};

class RecordRun : public ::testing::Test {
 protected:
  int Record() {
    err.str({});
    return RecordCommand(link, BoxPort{"COM2"}, "COM2 (dev)", options, pacer, output, err, false);
  }
  // The lines after the header.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(output.text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  // The time column of every text line.
  std::vector<std::string> Times() const {
    std::vector<std::string> times;
    for (const std::string& line : Lines()) times.push_back(line.substr(0, line.find('\t')));
    return times;
  }

  FakeClock deviceClock{0, 1};  // the device link's waits pass at once
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal({512, 0, 1023, 512, 1023, 0})};
  FaultyDriver driver{box};
  CarryGuard guard{driver};
  LineLink link{guard};
  ScopedClock clockInUse{&deviceClock};
  FakeClock clock{5000, 0};
  FakePacer pacer{clock};
  MemoryOutput output;
  RecordOptions options;
  std::ostringstream err;
};

TEST_F(RecordRun, APortThatCannotCarryTheBoxIsRefusedUnopened) {
  PortPlan plan;
  plan.adapter.kind = AdapterKind::NoCts;
  options.count = 2;
  EXPECT_EQ(
      RecordCommand(link, BoxPort{"COM2"}, "COM2 (dev)", options, pacer, output, err, false, plan),
      kExitNotSerial);
  EXPECT_NE(err.str().find("cannot carry the box"), std::string::npos) << err.str();
  EXPECT_EQ(output.text, "");
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(RecordRun, SamplesOnTheGridAndWritesTheRealTimeOfEachReading) {
  options.count = 4;
  pacer.lateMs = [](std::size_t wait) { return wait == 2 ? 3u : 0u; };
  EXPECT_EQ(Record(), kExitOk);
  EXPECT_EQ(pacer.dues, (std::vector<std::uint32_t>{5000, 5020, 5040, 5060}));
  EXPECT_EQ(output.text,
            "t/s\tK2/V\tK3/V\tK4/V\tK5/V\tK6/V\tK7/V\r\n"
            "0\t 0,00\t 0,00\t10,00\t 0,00\t10,00\t-5,01\r\n"
            "0,02\t 0,00\t 0,00\t10,00\t 0,00\t10,00\t-5,01\r\n"
            "0,043\t 0,00\t 0,00\t10,00\t 0,00\t10,00\t-5,01\r\n"
            "0,06\t 0,00\t 0,00\t10,00\t 0,00\t10,00\t-5,01\r\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(RecordRun, DurationTakesTheSamplesDueBeforeItsEnd) {
  options.durationMs = 100;
  options.intervalMs = 30;
  options.format = RecordFormat::Csv;
  EXPECT_EQ(Record(), kExitOk);
  EXPECT_EQ(output.text,
            "t_s,K2_V,K3_V,K4_V,K5_V,K6_V,K7_V\n"
            "0.000,0.00,0.00,10.00,0.00,10.00,-5.01\n"
            "0.030,0.00,0.00,10.00,0.00,10.00,-5.01\n"
            "0.060,0.00,0.00,10.00,0.00,10.00,-5.01\n"
            "0.090,0.00,0.00,10.00,0.00,10.00,-5.01\n");
}

TEST_F(RecordRun, AReadingThatOverrunsSkipsSlotsAndNeverBunchesUp) {
  options.count = 4;
  // The second reading takes 45 ms: it ends at 65, past the slots at 40 and 60.
  driver.onStatus = [this](int status) {
    if (status == kStatusPerReading) clock.Advance(45);
  };
  EXPECT_EQ(Record(), kExitOk);
  EXPECT_EQ(pacer.dues, (std::vector<std::uint32_t>{5000, 5020, 5080, 5100}));
  EXPECT_EQ(Times(), (std::vector<std::string>{"0", "0,02", "0,08", "0,1"}));
}

TEST_F(RecordRun, TheTimetableRunsOnAcrossTheClocksWrap) {
  clock.Set(0xFFFF'FFF0u);
  options.count = 3;
  EXPECT_EQ(Record(), kExitOk);
  EXPECT_EQ(pacer.dues, (std::vector<std::uint32_t>{0xFFFF'FFF0u, 0x0000'0004u, 0x0000'0018u}));
  EXPECT_EQ(Times(), (std::vector<std::string>{"0", "0,02", "0,04"}));
}

TEST_F(RecordRun, AStopEndsTheRunAfterTheLineInProgress) {
  pacer.stopAtWait = 3;
  EXPECT_EQ(Record(), kExitOk);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_FALSE(output.discarded);
  EXPECT_EQ(err.str(), "");

  // Stopped before the first sample: nothing at all, and a file made for the
  // run would go again.
  output = MemoryOutput();
  pacer.dues.clear();
  pacer.stopAtWait = 1;
  EXPECT_EQ(Record(), kExitOk);
  EXPECT_EQ(output.text, "");
  EXPECT_TRUE(output.discarded);
}

TEST_F(RecordRun, ALinkThatFailsMidRunEndsItWithItsReasonAndKeepsTheLines) {
  const struct {
    FaultyDriver::Fault fault;
    int fromStatus;
    int code;
    const char* message;
    std::size_t lines;
  } cases[] = {
      {FaultyDriver::Fault::Gone, 3 * kStatusPerReading + 5, kExitNotFound,
       "quarn610: COM2 (dev) is gone: the device vanished; the 3 samples before are kept\n", 3},
      {FaultyDriver::Fault::Silent, 2 * kStatusPerReading, kExitNotAnswering,
       "quarn610: the box on COM2 (dev) stopped answering (no ready signal on DSR during a whole "
       "reading); the 2 samples before are kept\n",
       2},
      {FaultyDriver::Fault::Silent, 0, kExitNotAnswering, "is not answering", 0},
      {FaultyDriver::Fault::NoModemLines, 0, kExitNotAnswering,
       "quarn610: the status lines of COM2 (dev) cannot be read: it has no modem lines to carry "
       "the box\n",
       0},
  };
  for (const auto& c : cases) {
    FaultyDriver faulty(box);
    faulty.fault = c.fault;
    faulty.faultFromStatus = c.fromStatus;
    CarryGuard faultyGuard(faulty);
    LineLink faultyLink(faultyGuard);
    MemoryOutput out;
    std::ostringstream e;
    options.count = 10;
    EXPECT_EQ(
        RecordCommand(faultyLink, BoxPort{"COM2"}, "COM2 (dev)", options, pacer, out, e, false),
        c.code);
    EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
    output = out;
    EXPECT_EQ(Lines().size(), c.lines) << c.message;
    EXPECT_EQ(out.discarded, c.lines == 0);
    EXPECT_FALSE(faultyLink.IsOpen());
  }
}

TEST_F(RecordRun, AFailedWriteEndsTheRun) {
  options.count = 10;
  output.failAtWrite = 3;
  EXPECT_EQ(Record(), kExitFailed);
  EXPECT_EQ(err.str(),
            "quarn610: writing the output failed: No space left on device; the 2 samples before "
            "are kept\n");
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(RecordRun, APortThatDoesNotOpenWritesNothing) {
  box.SetMissing("COM2", true);
  options.count = 10;
  EXPECT_EQ(Record(), kExitNotFound);
  EXPECT_EQ(err.str(), "quarn610: COM2 (dev) does not exist\n");
  EXPECT_EQ(output.text, "");
  EXPECT_TRUE(output.discarded);
  EXPECT_TRUE(pacer.dues.empty());
}

TEST_F(RecordRun, ProgressIsOneRefreshedLine) {
  options.count = 30;  // 0.58 s: shown at the first sample, 250 and 500 ms, and at the end
  EXPECT_EQ(RecordCommand(link, BoxPort{"COM2"}, "COM2 (dev)", options, pacer, output, err, true),
            kExitOk);
  const std::string progress = err.str();
  EXPECT_EQ(std::count(progress.begin(), progress.end(), '\r'), 4) << progress;
  EXPECT_EQ(std::count(progress.begin(), progress.end(), '\n'), 1) << progress;
  EXPECT_NE(
      progress.find("\r0:00:00  30 samples   0.00   0.00  10.00   0.00  10.00  -5.01 V\033[K\n"),
      std::string::npos)
      << progress;

  // A failure is told on a line of its own, after the progress line.
  err.str({});
  driver.fault = FaultyDriver::Fault::Gone;
  driver.faultFromStatus = (30 + 3) * kStatusPerReading;  // counted on from the run above
  EXPECT_EQ(RecordCommand(link, BoxPort{"COM2"}, "COM2 (dev)", options, pacer, output, err, true),
            kExitNotFound);
  const std::string text = err.str();
  EXPECT_NE(text.find(" V\033[K\nquarn610: COM2 (dev) is gone"), std::string::npos) << text;
}

// --- The output file ---

// A folder of the test's own, gone at the end.
struct ScratchDir {
  explicit ScratchDir(const std::string& name)
      : path(fs::temp_directory_path() /
             ("quarn-record-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDir() {
    fs::permissions(path, fs::perms::owner_all);
    fs::remove_all(path);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
  fs::path path;
};

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class RecordFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch.File(name); }

  ScratchDir scratch{"file"};
};

TEST_F(RecordFile, AnExistingFileIsReplacedOnlyWithForceAndOnlyOnceALineComes) {
  std::string message;
  int code = kExitOk;
  const std::string old = Path("old.txt");
  Put(old, "earlier recording\r\n");
  EXPECT_EQ(FileOutput::Open(old, false, &message, &code), nullptr);
  EXPECT_EQ(code, kExitUsage);
  EXPECT_EQ(message, "quarn610: " + old + " exists; give --force to replace it\n");

  std::string why;
  {
    auto forced = FileOutput::Open(old, true, &message, &code);
    ASSERT_NE(forced, nullptr);
    forced->Discard();  // a run that never started
  }
  EXPECT_EQ(Content(old), "earlier recording\r\n");
  {
    auto forced = FileOutput::Open(old, true, &message, &code);
    ASSERT_TRUE(forced->Write("new\r\n", &why));
  }
  EXPECT_EQ(Content(old), "new\r\n");

  const std::string fresh = Path("new.txt");
  {
    auto created = FileOutput::Open(fresh, false, &message, &code);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(fs::exists(fresh));
    created->Discard();
  }
  EXPECT_FALSE(fs::exists(fresh));
  {
    auto created = FileOutput::Open(fresh, false, &message, &code);
    ASSERT_TRUE(created->Write("a\n", &why));
    ASSERT_TRUE(created->Write("b\n", &why));
    created->Discard();  // lines were written: they stay
  }
  EXPECT_EQ(Content(fresh), "a\nb\n");
}

TEST_F(RecordFile, FilesThatCannotBeWrittenAreRefused) {
  std::string message;
  int code = kExitOk;
  EXPECT_EQ(FileOutput::Open(Path("no/such/folder.txt"), false, &message, &code), nullptr);
  EXPECT_EQ(code, kExitFailed);
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  EXPECT_EQ(FileOutput::Open(scratch.path.string(), true, &message, &code), nullptr);
  EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;

  // A full disk: the write fails and says why.
  auto full = FileOutput::Open("/dev/full", true, &message, &code);
  ASSERT_NE(full, nullptr);
  std::string why;
  EXPECT_FALSE(full->Write("0\t 0,00\r\n", &why));
  EXPECT_EQ(why, "No space left on device");
}

TEST_F(RecordFile, EchoedPathsAreEscapedAndShortened) {
  // Escape sequences in a name (colour, window title) and a name as long as
  // a file name may be.
  const std::string name = "\x1b]0;owned\x07" + std::string(200, 'n') + "\x1b[31m.txt";
  const std::string shownEnd = "\\x1B[31m.txt";
  const std::string existing = Path(name);
  Put(existing, "old");
  const std::string missing = Path("no such folder/" + name);

  std::string message;
  int code = kExitOk;
  std::ostringstream err;
  RecordOptions options;
  options.output = existing;
  options.count = 2;
  FakeClock deviceClock{0, 1};
  const ScopedClock clockInUse{&deviceClock};
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal({512, 0, 1023, 512, 1023, 0})};
  LineLink link{box};
  FakeClock clock{5000, 0};
  FakePacer pacer{clock};
  MemoryOutput failing;
  failing.failAtWrite = 1;
  const struct {
    const char* said;
    std::function<std::string()> message;
  } cases[] = {
      {" exists; give --force",
       [&] {
         EXPECT_EQ(FileOutput::Open(existing, false, &message, &code), nullptr);
         return message;
       }},
      {"quarn610: cannot write ",
       [&] {
         EXPECT_EQ(FileOutput::Open(missing, false, &message, &code), nullptr);
         return message;
       }},
      {" failed: No space left on device",
       [&] {
         EXPECT_EQ(RecordCommand(link, BoxPort{"COM1"}, "COM1 (sim)", options, pacer, failing, err,
                                 false),
                   kExitFailed);
         return err.str();
       }},
  };
  for (const auto& c : cases) {
    const std::string text = c.message();
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << c.said;
    EXPECT_NE(text.find(shownEnd), std::string::npos) << c.said << ": " << text;
    EXPECT_LT(text.size(), 160u) << c.said << ": " << text;
  }
  EXPECT_EQ(Content(existing), "old");
}

TEST_F(RecordFile, AReadOnlyFolderIsRefused) {
  fs::permissions(scratch.path, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(test::InChild(
      [&] {
        std::string message;
        int code = kExitOk;
        return FileOutput::Open(Path("x.txt"), false, &message, &code) == nullptr &&
               code == kExitFailed &&
               message == "quarn610: cannot write " + Path("x.txt") + ": Permission denied\n";
      },
      true));
  EXPECT_FALSE(fs::exists(Path("x.txt")));
}

// --- The command line ---

class RecordCommandLine : public RecordFile {
 protected:
  int Run(std::vector<std::string> args) {
    out.str({});
    errText.str({});
    return test::RunQuarn610With(std::move(args), out, errText);
  }
  std::ostringstream out;
  std::ostringstream errText;
};

TEST_F(RecordCommandLine, BadOptionsAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"record", "--simulate", "--interval", "0"}, "--interval: expected milliseconds from 1"},
      {{"record", "--simulate", "--interval", "86400001"}, "--interval: expected milliseconds"},
      {{"record", "--simulate", "--interval=5ms"}, "--interval: expected milliseconds"},
      {{"record", "--simulate", "--duration", "10m"}, "--duration: expected a time above zero"},
      {{"record", "--simulate", "--duration", "0"}, "--duration: expected a time above zero"},
      {{"record", "--simulate", "--count", "0"}, "--count: expected a whole number"},
      {{"record", "--simulate", "--count", "-3"}, "--count: expected a whole number"},
      {{"record", "--simulate", "--count", "5", "--duration", "5s"}, "not both"},
      {{"record", "--simulate", "--format", "xls"}, "--format: expected text or csv"},
      {{"record", "--simulate", "--output", ""}, "--output needs a file name"},
      {{"record", "--simulate", "COM1", "COM2"}, "record takes at most one port"},
      {{"read", "--simulate", "--count", "5"}, "--count is an option of record"},
      {{"--simulate", "--force"}, "--force is an option of record"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), kExitUsage) << c.message;
    EXPECT_NE(errText.str().find(c.message), std::string::npos) << errText.str();
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(RecordCommandLine, RefusalsComeBeforeThePortAndLeaveNoFileBehind) {
  const std::string settings = Path("QUARN610.INI");
  const std::string existing = Path("existing.txt");
  Put(existing, "keep me");
  EXPECT_EQ(Run({"record", "--simulate", "--settings", settings, "--output", existing}),
            kExitUsage);
  EXPECT_EQ(errText.str(), "quarn610: " + existing + " exists; give --force to replace it\n");
  EXPECT_EQ(Content(existing), "keep me");

  // The port's device is missing: the file made for the run goes again.
  const std::string fresh = Path("fresh.txt");
  EXPECT_EQ(Run({"record", "--port", "COM3=" + Path("ttyUSB9"), "--output", fresh, "COM3"}),
            kExitNotFound);
  EXPECT_NE(errText.str().find("does not exist"), std::string::npos) << errText.str();
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Content(existing), "keep me");
}

// --- The program itself, run as a child process ---
#ifndef _WIN32  // POSIX processes, signals, pipes and terminals

// A running quarn610 with its standard output (and optionally its standard
// error) on pipes the test reads.
class Child {
 public:
  // stopsBlocked: SIGINT and SIGTERM start blocked, so that one sent at once
  // waits until the program takes it.
  explicit Child(std::vector<std::string> args, int errFd = -1, bool stopsBlocked = false) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd >= 0 ? errFd : errPipe[1], STDERR_FILENO);
    // The stop signals as a shell would hand them on, whatever the test runner did with them.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    posix_spawnattr_setsigmask(&attr, stopsBlocked ? &stops : &none);
    posix_spawnattr_setsigdefault(&attr, &stops);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    args.insert(args.begin(), QUARN610_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QUARN610_PROGRAM, &actions, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(outPipe[1]);
    close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    close(out_);
    close(err_);
  }

  bool Started() const { return pid_ > 0; }
  // Reads standard output until it holds `lines` line ends, or to its end
  // (lines 0). False if a minute passes without output: a guard against a
  // hanging test, not a measure of speed.
  bool ReadOutput(std::size_t lines, std::string* text) { return ReadUntil(out_, lines, text); }
  std::string ReadError() {
    std::string text;
    ReadUntil(err_, 0, &text);
    return text;
  }
  // Reads standard error to its end, that is, until the program ends; false
  // if it is still running after a minute without output.
  bool ReadErrorToEnd(std::string* text) { return ReadUntil(err_, 0, text); }
  void Signal(int signal) { kill(pid_, signal); }
  // The wait status.
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  static bool ReadUntil(int fd, std::size_t lines, std::string* text) {
    for (;;) {
      if (lines > 0 &&
          static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')) >= lines)
        return true;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 60'000) <= 0) return false;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return lines == 0;
      text->append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Every line of a text recording: a header, then complete sample lines.
::testing::AssertionResult WholeTextLines(const std::string& text, std::size_t atLeast) {
  const std::regex sample(R"(\d+(,\d{1,3})?(\t[ -]?\d{1,2},\d\d){6}\r)");
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "t/s\tK2/V\tK3/V\tK4/V\tK5/V\tK6/V\tK7/V\r")
    return ::testing::AssertionFailure() << "no header: " << text.substr(0, 80);
  std::size_t samples = 0;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, sample))
      return ::testing::AssertionFailure() << "line " << samples << ": " << line;
    ++samples;
  }
  if (text.empty() || text.back() != '\n')
    return ::testing::AssertionFailure() << "last line cut off";
  if (samples < atLeast) return ::testing::AssertionFailure() << samples << " samples";
  return ::testing::AssertionSuccess();
}

TEST(RecordProgram, StopsCleanlyAtSigtermOrSigintAfterTheLineInProgress) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Child child({"record", "--simulate=512,0,1023,512,1023,0", "--interval", "1", "COM1"});
    ASSERT_TRUE(child.Started());
    std::string text;
    ASSERT_TRUE(child.ReadOutput(6, &text)) << "no lines from the recorder";
    child.Signal(signal);
    ASSERT_TRUE(child.ReadOutput(0, &text));
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);
    EXPECT_TRUE(WholeTextLines(text, 5));
    EXPECT_EQ(child.ReadError(), "");  // stderr is not a terminal: no progress
  }
}

TEST(RecordProgram, KilledMidRunItsFileHoldsEveryLineWrittenWhole) {
  const ScratchDir dir("kill");
  const std::string path = dir.File("log.txt");
  // Wait for the file's lines without sleeping: every write shows as a change.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.path.c_str(), IN_MODIFY | IN_CREATE), 0);
  Child child(
      {"record", "--simulate=512,0,1023,512,1023,0", "--interval", "1", "--output", path, "COM1"});
  ASSERT_TRUE(child.Started());
  std::string seen;
  while (std::count(seen.begin(), seen.end(), '\n') < 8) {
    pollfd p{watch, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 60'000), 0) << "the recorder wrote nothing";
    char buf[4096];
    (void)!read(watch, buf, sizeof buf);
    seen = Content(path);
  }
  child.Signal(SIGKILL);
  const int status = child.Wait();
  EXPECT_TRUE(WIFSIGNALED(status));
  const std::string text = Content(path);
  EXPECT_TRUE(WholeTextLines(text, 7));
  EXPECT_GE(text.size(), seen.size());
  close(watch);
}

TEST(RecordProgram, AFullDiskEndsTheRunAndKeepsTheLinesBefore) {
  // A file size limit of 160 bytes fills the disk in the middle of the
  // fourth line: the header and three lines take 151. Beyond the limit a
  // write fails with EFBIG where SIGXFSZ is ignored, and by default SIGXFSZ
  // ends the program (as under "ulimit -f"); the recorder treats both alike.
  for (const bool ignoredByCaller : {true, false}) {
    SCOPED_TRACE(ignoredByCaller ? "SIGXFSZ ignored" : "SIGXFSZ by default");
    const ScratchDir dir("full");
    const std::string path = dir.File("log.csv");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const rlimit small{160, old.rlim_max};
    struct sigaction disposition {
    }, previous{};
    disposition.sa_handler = ignoredByCaller ? SIG_IGN : SIG_DFL;
    sigaction(SIGXFSZ, &disposition, &previous);  // handed on to the child
    setrlimit(RLIMIT_FSIZE, &small);
    Child child({"record", "--simulate=512,0,1023,512,1023,0", "--interval", "1", "--format", "csv",
                 "--output", path, "COM1"});
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(child.Started());
    const std::string err = child.ReadError();
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitFailed);
    EXPECT_NE(err.find("quarn610: writing " + path +
                       " failed: File too large; the 3 samples before "
                       "are kept"),
              std::string::npos)
        << err;
    const std::string text = Content(path);
    // The part of the fourth line that fitted is taken back: three whole lines.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("t_s,K2_V,K3_V,K4_V,K5_V,K6_V,K7_V\n"
                         "(\\d+\\.\\d{3},0\\.00,0\\.00,10\\.00,0\\.00,10\\.00,-5\\.01\n){3}")))
        << text;
  }
}

TEST(RecordProgram, AFifoWaitsForItsReaderAndAStopEndsTheWait) {
  const ScratchDir dir("fifo");
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> args = {"record",     "--simulate=512,0,1023,512,1023,0",
                                         "--interval", "1",
                                         "--count",    "3",
                                         "--output",   fifo,
                                         "--force",    "COM1"};

  // No reader: a stop during the wait ends the program at once, cleanly.
  for (const int signal : {SIGTERM, SIGINT}) {
    Child child(args, -1, true);
    ASSERT_TRUE(child.Started());
    child.Signal(signal);
    std::string err;
    ASSERT_TRUE(child.ReadErrorToEnd(&err)) << "the recorder still waits for a reader";
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitOk);
    EXPECT_EQ(err, "");
  }

  // A reader that comes later gets every line.
  Child child(args);
  ASSERT_TRUE(child.Started());
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string text;
  EXPECT_TRUE(Child::ReadUntil(reader, 0, &text));
  close(reader);
  EXPECT_EQ(WEXITSTATUS(child.Wait()), kExitOk);
  EXPECT_TRUE(WholeTextLines(text, 3));
}

TEST(RecordProgram, ShowsProgressOnlyOnATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  {
    Child child(
        {"record", "--simulate=512,0,1023,512,1023,0", "--interval", "1", "--count", "3", "COM1"},
        slave);
    ASSERT_TRUE(child.Started());
    std::string text;
    ASSERT_TRUE(child.ReadOutput(0, &text));
    EXPECT_EQ(WEXITSTATUS(child.Wait()), kExitOk);
    EXPECT_TRUE(WholeTextLines(text, 3));
  }
  close(slave);
  std::string progress;
  Child::ReadUntil(master, 1, &progress);
  close(master);
  EXPECT_NE(progress.find("3 samples   0.00   0.00  10.00   0.00  10.00  -5.01 V"),
            std::string::npos)
      << progress;
}

#endif

}  // namespace
}  // namespace quarn
