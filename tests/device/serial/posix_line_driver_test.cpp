#include "device/serial/posix_line_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "device/clock.h"
#include "device/serial/port.h"
#include "device/serial/read_cycle.h"
#include "tests/support/fake_clock.h"

namespace quarn {
namespace {

// A pseudo-terminal: a terminal device without modem lines.
class PosixLineDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    dir_ =
        std::filesystem::temp_directory_path() / ("quarn-posix-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    driver.MapPort("COM2", slave_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    if (master_ >= 0) close(master_);
  }

  std::string RegularFile() {
    const auto path = dir_ / "plain-file";
    std::ofstream(path) << "not a tty\n";
    return path.string();
  }

  // A Unix socket's node: there, and no device at all.
  std::string Socket() {
    const auto path = dir_ / "socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);  // the node stays
    return path.string();
  }

  std::string Fifo() {
    const auto path = dir_ / "fifo";
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path.string();
  }

  int master_ = -1;
  std::string slave_;
  std::filesystem::path dir_;
  PosixLineDriver driver;
};

TEST_F(PosixLineDriverTest, DefaultMappingIsTtySAndCanBeChanged) {
  PosixLineDriver fresh;
  EXPECT_EQ(fresh.DevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(fresh.DevicePath("COM2"), "/dev/ttyS1");
  EXPECT_EQ(fresh.DevicePath("COM3"), "/dev/ttyS2");
  EXPECT_EQ(fresh.DevicePath("COM4"), "");
  EXPECT_EQ(driver.DevicePath("COM2"), slave_);
}

TEST_F(PosixLineDriverTest, OpensATerminalAndConfiguresIt) {
  OpenStatus why = OpenStatus::Failed;
  const int handle = driver.Open("COM2", &why);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(why, OpenStatus::Ok);
  EXPECT_TRUE(driver.Configure(handle, kBoxLineSettings));
  EXPECT_TRUE(driver.SetTimeouts(handle));
  termios tio{};
  ASSERT_EQ(tcgetattr(handle, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_lflag & ICANON, 0u);
  EXPECT_EQ(fcntl(handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  driver.Close(handle);
}

TEST_F(PosixLineDriverTest, SecondOpenIsRefusedAsBusyUntilTheFirstCloses) {
  OpenStatus why = OpenStatus::Failed;
  const int first = driver.Open("COM2", &why);
  ASSERT_GT(first, 0);

  PosixLineDriver other;  // another user of the same device
  other.MapPort("COM1", slave_);
  EXPECT_EQ(other.Open("COM1", &why), 0);
  EXPECT_EQ(why, OpenStatus::Busy);
  EXPECT_EQ(driver.Open("COM2", &why), 0);
  EXPECT_EQ(why, OpenStatus::Busy);

  driver.Close(first);
  const int again = other.Open("COM1", &why);
  EXPECT_GT(again, 0);
  EXPECT_EQ(why, OpenStatus::Ok);
  other.Close(again);
}

TEST_F(PosixLineDriverTest, ALockHeldByAnotherProgramMeansBusy) {
  // flock holds also where TIOCEXCL does not (for root).
  const int holder = open(slave_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  OpenStatus why = OpenStatus::Ok;
  EXPECT_EQ(driver.Open("COM2", &why), 0);
  EXPECT_EQ(why, OpenStatus::Busy);
  close(holder);
}

TEST_F(PosixLineDriverTest, RefusesWhatIsNotASerialDevice) {
  const struct {
    std::string path;
    OpenStatus why;
  } cases[] = {
      {RegularFile(), OpenStatus::NotSerial},
      {dir_.string(), OpenStatus::NotSerial},
      {"/dev/null", OpenStatus::NotSerial},
      {Socket(), OpenStatus::NotSerial},
      {Fifo(), OpenStatus::NotSerial},
      {(dir_ / "plain-file" / "below").string(), OpenStatus::NotFound},
      {(dir_ / "no-such-device").string(), OpenStatus::NotFound},
      {"", OpenStatus::NotFound},
  };
  for (const auto& c : cases) {
    driver.MapPort("COM3", c.path);
    OpenStatus why = OpenStatus::Ok;
    EXPECT_EQ(driver.Open("COM3", &why), 0) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  OpenStatus why = OpenStatus::Ok;
  EXPECT_EQ(driver.Open("COM9", &why), 0);
  EXPECT_EQ(why, OpenStatus::NotFound);
}

TEST_F(PosixLineDriverTest, WhatIsNotACharacterDeviceIsNeverOpened) {
  for (const std::string& path : {RegularFile(), Fifo()}) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    driver.MapPort("COM3", path);
    OpenStatus why = OpenStatus::Ok;
    EXPECT_EQ(driver.Open("COM3", &why), 0) << path;
    EXPECT_EQ(why, OpenStatus::NotSerial) << path;
    char events[256];
    EXPECT_EQ(read(watch, events, sizeof events), -1) << path << " was opened";
    close(watch);
  }
}

TEST_F(PosixLineDriverTest, ExclusiveUseByAnotherProgramIsBusyAlsoForRoot) {
  // Another program that takes the port with TIOCEXCL alone, no lock.
  const int holder = open(slave_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  OpenStatus why = OpenStatus::Ok;
  EXPECT_EQ(driver.Open("COM2", &why), 0);
  EXPECT_EQ(why, OpenStatus::Busy);

  ASSERT_EQ(ioctl(holder, TIOCNXCL), 0);
  const int handle = driver.Open("COM2", &why);
  EXPECT_GT(handle, 0);
  EXPECT_EQ(why, OpenStatus::Ok);
  driver.Close(handle);
  close(holder);
}

TEST_F(PosixLineDriverTest, UnreadableFileIsPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open any file";
  const std::string path = RegularFile();
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  driver.MapPort("COM3", path);
  OpenStatus why = OpenStatus::Ok;
  EXPECT_EQ(driver.Open("COM3", &why), 0);
  EXPECT_EQ(why, OpenStatus::PermissionDenied);
}

TEST_F(PosixLineDriverTest, LineOperationsWithoutModemLinesFollowTheDecision) {
  FakeClock clock{0, 1};
  const ScopedClock clockInUse(&clock);
  Port port(driver);
  ASSERT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok);  // break works on a pseudo-terminal
  const int handle = port.Handle();
  EXPECT_FALSE(driver.SetRts(handle, true));
  EXPECT_FALSE(driver.SetDtr(handle, true));
  unsigned bits = 0;
  EXPECT_FALSE(driver.ModemStatus(handle, &bits));
  EXPECT_EQ(driver.LastFault(), LineFault::NoModemLines);  // not a vanished device
  EXPECT_TRUE(driver.SetBreak(handle, false));
  EXPECT_EQ(port.ReadCts(), 0);
  EXPECT_EQ(port.ReadDsr(), 1);
  const std::uint64_t reads = clock.Reads();
  EXPECT_EQ(ReadSequence(port), (std::array<int, 7>{}));
  EXPECT_EQ(clock.Reads() - reads, 7u);  // no DSR wait
}

TEST_F(PosixLineDriverTest, FailedLineCallsSayWhy) {
  FakeClock clock{0, 1};
  const ScopedClock clockInUse(&clock);
  Port port(driver);
  ASSERT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok);
  const int handle = port.Handle();
  // The rest state after the break already wanted DTR.
  EXPECT_EQ(port.Fault(), LineFault::NoModemLines);
  EXPECT_FALSE(driver.SetRts(handle, true));
  EXPECT_EQ(driver.LastFault(), LineFault::NoModemLines);

  // Closing the master hangs the terminal up, as pulling a USB adapter does.
  close(master_);
  master_ = -1;
  unsigned bits = 0;
  for (int call = 0; call < 2; ++call) {
    const bool ok = call == 0 ? driver.SetBreak(handle, true) : driver.ModemStatus(handle, &bits);
    EXPECT_FALSE(ok) << call;
    EXPECT_EQ(driver.LastFault(), LineFault::Gone) << call;
  }
  EXPECT_FALSE(driver.SetBreak(0, true));
  EXPECT_EQ(driver.LastFault(), LineFault::Failed);
}

// Closing the master hangs the slave up, as a pulled USB adapter hangs up
// its tty: every call then fails with EIO, and says the device is gone.
TEST_F(PosixLineDriverTest, HungUpTerminalIsGoneUntilClosed) {
  OpenStatus why = OpenStatus::Failed;
  const int handle = driver.Open("COM2", &why);
  ASSERT_GT(handle, 0);
  ASSERT_TRUE(driver.SetBreak(handle, true));
  close(master_);
  master_ = -1;
  EXPECT_FALSE(driver.SetBreak(handle, false));
  EXPECT_EQ(driver.LastFault(), LineFault::Gone);
  unsigned bits = 0;
  EXPECT_FALSE(driver.ModemStatus(handle, &bits));
  EXPECT_EQ(driver.LastFault(), LineFault::Gone);
  driver.Close(handle);
  EXPECT_FALSE(driver.SetBreak(handle, false));
  EXPECT_EQ(driver.LastFault(), LineFault::Failed);  // no longer ours
}

TEST_F(PosixLineDriverTest, ForeignHandlesAreNeverTouched) {
  unsigned bits = 0;
  for (int handle : {0, 1, 2, master_}) {
    EXPECT_FALSE(driver.SetBreak(handle, true));
    EXPECT_FALSE(driver.SetRts(handle, true));
    EXPECT_FALSE(driver.ModemStatus(handle, &bits));
    EXPECT_FALSE(driver.Configure(handle, {}));
    driver.Close(handle);
  }
  EXPECT_NE(fcntl(master_, F_GETFD), -1);  // still open
}

}  // namespace
}  // namespace quarn
