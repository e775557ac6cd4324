#include "app/cli/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "device/clock.h"
#include "device/port.h"
#include "device/simulated_box.h"
#include "tests/support/fake_clock.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quarn-cli-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    settings = (dir / "QUARN610.INI").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program in-process with `args` after the program name.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "quarn610");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    out.str({});
    err.str({});
    return RunQuarn610(static_cast<int>(args.size()), argv.data(), out, err);
  }

  std::string File(const std::string& name, const std::string& text) {
    const fs::path path = dir / name;
    std::ofstream(path) << text;
    return path.string();
  }

  FakeClock clock{0, 1};
  ScopedClock clockInUse{&clock};  // the 100 ms pause of the open passes at once
  fs::path dir;
  std::string settings;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(CliTest, ReadPrintsOneLinePerTerminal) {
  EXPECT_EQ(Run({"read", "--simulate=0,1023,512,511,1,1023", "--settings", settings, "COM1"}),
            kExitOk);
  EXPECT_EQ(out.str(),
            "Klemme 2     0   -5.01 V\n"
            "Klemme 3  1023  +10.00 V\n"
            "Klemme 4   512   +0.00 V\n"
            "Klemme 5   511   -0.02 V\n"
            "Klemme 6     1   +0.01 V\n"
            "Klemme 7  1023   +5.00 V\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(PortIsOpen());
  EXPECT_EQ(CurrentLineDriver(), nullptr);
}

TEST_F(CliTest, ReadWithDemoSignalsOnTheRememberedPort) {
  EXPECT_EQ(Run({"--simulate", "read", "--settings", settings}), kExitOk);
  const std::regex line(R"(Klemme [2-7] +\d{1,4} +[+-]\d{1,2}\.\d\d V)");
  std::istringstream lines(out.str());
  int count = 0;
  for (std::string l; std::getline(lines, l); ++count) {
    EXPECT_TRUE(std::regex_match(l, line)) << l;
  }
  EXPECT_EQ(count, 6);
}

TEST_F(CliTest, ReadOnASlowSimulatedBoxGivesTheSameLines) {
  EXPECT_EQ(Run({"read", "--simulate-latency=2", "--simulate=0,1023,512,511,1,1023", "COM1"}),
            kExitOk);
  EXPECT_NE(out.str().find("Klemme 7  1023   +5.00 V"), std::string::npos) << out.str();
}

TEST_F(CliTest, HelpAndVersion) {
  EXPECT_EQ(Run({"--help"}), kExitOk);
  EXPECT_NE(out.str().find("quarn610 read"), std::string::npos);
  EXPECT_NE(out.str().find("Exit codes"), std::string::npos);
  EXPECT_EQ(Run({"read", "-h"}), kExitOk);
  EXPECT_NE(out.str().find("Usage:"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), kExitOk);
  EXPECT_EQ(out.str(), std::string("quarn610 ") + QUARN_VERSION + "\n");
}

TEST_F(CliTest, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"read", "--simulate=1,2"}, "expected six raw readings"},
      {{"read", "--simulate=1,2,3,4,5,x"}, "terminal 7 is not a whole number"},
      {{"read", "--simulate=1,2,3,4,5,1024"}, "out of range 0..1023"},
      {{"read", "--simulate", "COM4"}, "unknown port \"COM4\""},
      {{"read", "--simulate", "COM1", "COM2"}, "at most one port"},
      {{"measure"}, "unknown command \"measure\""},
      {{"read", "--port", "COM2"}, "expected COMn=DEVICE"},
      {{"read", "--port", "COM4=/dev/ttyUSB0"}, "COM1, COM2 or COM3"},
      {{"read", "--simulate", "--port", "COM2=/dev/ttyUSB0"}, "cannot be combined"},
      {{"--bogus"}, "bogus"},
      {{"read", "--settings"}, "settings"},
      {{"read", "--simulate-latency=1000"}, "needs --simulate"},
      {{"read", "--simulate", "--simulate-latency=fast"}, "--simulate-latency: expected"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), kExitUsage) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Usage:"), std::string::npos);
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(CliTest, PortsThatCannotBeOpenedAreReportedWithTheirOwnCodes) {
  const std::string plain = File("plain", "x");
  EXPECT_EQ(Run({"read", "--settings", settings, "--port", "COM2=" + plain}), kExitNotSerial);
  EXPECT_EQ(err.str(), "quarn610: COM2 (" + plain + ") is not a serial device\n");

  const std::string missing = (dir / "ttyUSB9").string();
  EXPECT_EQ(Run({"read", "--port", "COM3=" + missing, "COM3"}), kExitNotFound);
  EXPECT_EQ(err.str(), "quarn610: COM3 (" + missing + ") does not exist\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(CliTest, PseudoTerminalIsBusyWhileHeldAndHasNoStatusLines) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);

  const int holder = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Run({"read", "--port", "COM1=" + slave, "COM1"}), kExitBusy);
  EXPECT_NE(err.str().find("busy"), std::string::npos);
  close(holder);

  EXPECT_EQ(Run({"read", "--port", "COM1=" + slave, "COM1"}), kExitNotAnswering);
  EXPECT_NE(err.str().find("cannot be read"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
  close(master);
}

TEST_F(CliTest, SettingsNamingNoValidPortIsRefused) {
  const std::string file = File("odd.ini", "[Quarn610]\nCOM=5\n");
  EXPECT_EQ(Run({"read", "--simulate", "--settings", file}), kExitUsage);
  EXPECT_NE(err.str().find("names port 5"), std::string::npos) << err.str();
}

TEST_F(CliTest, ReadUsesThePortTheSettingsRemember) {
  const std::string file = File("com3.ini", "[Quarn610]\nCOM=3\n");
  const std::string plain = File("plain", "x");
  EXPECT_EQ(Run({"read", "--settings", file, "--port", "COM3=" + plain}), kExitNotSerial);
  EXPECT_NE(err.str().find("COM3 ("), std::string::npos) << err.str();
}

// A port whose open, configuration and status lines behave as the test says.
class ScriptedDriver final : public LineDriver {
 public:
  OpenStatus why = OpenStatus::Ok;
  bool configureOk = true;
  bool statusOk = true;
  unsigned statusBits = 0;

  int Open(const std::string&, OpenStatus* w) override {
    *w = why;
    return why == OpenStatus::Ok ? 5 : 0;
  }
  bool Configure(int, const LineSettings&) override { return configureOk; }
  bool SetTimeouts(int) override { return true; }
  void Close(int) override {}
  bool SetRts(int, bool) override { return true; }
  bool SetDtr(int, bool) override { return true; }
  bool SetBreak(int, bool) override { return true; }
  bool ModemStatus(int, unsigned* bits) override {
    *bits = statusBits;
    return statusOk;
  }
};

TEST_F(CliTest, EveryFailureHasItsMessageAndCode) {
  const struct {
    OpenStatus why;
    bool configureOk;
    bool statusOk;
    int code;
    const char* message;
  } cases[] = {
      {OpenStatus::NotFound, true, true, kExitNotFound, "COM2 (dev) does not exist"},
      {OpenStatus::Busy, true, true, kExitBusy, "COM2 (dev) is busy"},
      {OpenStatus::PermissionDenied, true, true, kExitPermission, "sudo usermod -aG dialout $USER"},
      {OpenStatus::NotSerial, true, true, kExitNotSerial, "not a serial device"},
      {OpenStatus::Failed, true, true, kExitFailed, "could not be opened"},
      {OpenStatus::Ok, false, true, kExitFailed, "refused the line settings"},
      {OpenStatus::Ok, true, true, kExitNotAnswering, "box on COM2 (dev) is not answering"},
      {OpenStatus::Ok, true, false, kExitNotAnswering, "cannot be read"},
  };
  for (const auto& c : cases) {
    ScriptedDriver driver;
    driver.why = c.why;
    driver.configureOk = c.configureOk;
    driver.statusOk = c.statusOk;
    std::ostringstream o, e;
    EXPECT_EQ(ReadCommand(driver, "COM2", "COM2 (dev)", o, e), c.code) << c.message;
    EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
    EXPECT_EQ(o.str(), "");
    EXPECT_FALSE(PortIsOpen());
    EXPECT_EQ(CurrentLineDriver(), nullptr);
  }
}

TEST_F(CliTest, BoxThatSignalsReadyAtLeastOnceIsAnswering) {
  ScriptedDriver driver;
  driver.statusBits = kStatusDsr | kStatusCts;
  std::ostringstream o, e;
  EXPECT_EQ(ReadCommand(driver, "COM1", "COM1 (dev)", o, e), kExitOk);
  EXPECT_NE(o.str().find("Klemme 7  1023   +5.00 V"), std::string::npos) << o.str();
  EXPECT_EQ(e.str(), "");
}

}  // namespace
}  // namespace quarn
