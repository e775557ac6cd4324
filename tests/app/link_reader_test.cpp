#include "app/link/link_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/clock.h"
#include "device/serial/line_link.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gated_driver.h"
#include "tests/support/scripted_driver.h"
#include "tests/support/wait.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

constexpr int kReadingCalls = 287;
constexpr std::uint32_t kRetryMs = 1000;
const BoxPort kCom2{"COM2"};

// What a client's tick was given.
struct Ticks {
  std::vector<LinkReading> readings;
  LinkReader::Tick Tick() {
    return [this](const LinkReading& r) { readings.push_back(r); };
  }
};

// Asks the reader to open a port and tells how the open went, once it has
// (on the link's own thread, the event loop runs meanwhile).
bool Opened(LinkReader& reader, const BoxPort& settings) {
  std::optional<bool> opened;
  reader.Open(settings, [&opened](bool ok) { opened = ok; });
  EXPECT_TRUE(test::WaitUntil([&opened] { return opened.has_value(); }));
  return opened.value_or(false);
}

// The reader on a scripted port: every call noted with the fake clock's
// time; the box answers ready with CTS on, so every reading is 1023.
class LinkReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.status = [](int) { return kStatusDsr | kStatusCts; };
  }

  void OpenCom2() {
    ASSERT_TRUE(Opened(reader, kCom2));
    reader.PutLinesAtRest();
    driver.Clear();
  }
  std::size_t CallsSince(std::size_t from) const { return driver.calls.size() - from; }

  FakeClock clock{1000, 1};
  ScopedClock clockInUse{&clock};
  test::ScriptedDriver driver{&clock};
  LinkReader reader{std::make_unique<LineLink>(driver), LinkMode::Inline};
  Ticks a;
  Ticks b;
};

TEST_F(LinkReaderTest, AReadingIsTheSequenceWithTheTimeItCompleted) {
  const int client = reader.AddClient(a.Tick());
  OpenCom2();
  reader.Request(client);
  ASSERT_EQ(a.readings.size(), 1u);
  const LinkReading& r = a.readings[0];
  EXPECT_EQ(r.State(), LinkState::Answering);
  EXPECT_EQ(r.values, (Sample{{1023, 1023, 1023, 1023, 1023, 1023}}));
  EXPECT_EQ(r.completedMs, clock.Peek() - 1);  // the last reading of the clock
  EXPECT_GE(r.completedMs, driver.times.back());
  ASSERT_EQ(driver.calls.size(), static_cast<std::size_t>(kReadingCalls));
  // The same wire sequence as ever: the priming cycle first, RTS off.
  EXPECT_EQ(Calls(driver.calls.begin(), driver.calls.begin() + 4),
            (Calls{"rts(7,0)", "dtr(7,1)", "status(7)", "dtr(7,0)"}));
  EXPECT_TRUE(reader.PortIsOpen());
}

// The cycles run as ever, but what they read is nobody's measurement.
TEST_F(LinkReaderTest, WithoutAPortTheCyclesRunAndGiveNoValues) {
  const int client = reader.AddClient(a.Tick());
  reader.Request(client);
  ASSERT_EQ(a.readings.size(), 1u);
  EXPECT_EQ(a.readings[0].State(), LinkState::NoPort);
  EXPECT_FALSE(a.readings[0].Answered());
  EXPECT_EQ(a.readings[0].values, Sample{});
  EXPECT_EQ(driver.calls.size(), static_cast<std::size_t>(kReadingCalls));
  EXPECT_EQ(driver.calls.front(), "rts(0,0)");
  EXPECT_FALSE(reader.PortIsOpen());
}

// A timer that fires again while its reading runs asks for nothing; another
// page asking meanwhile gets the same reading: one reading for both.
TEST_F(LinkReaderTest, RequestsDuringAReadingShareIt) {
  const int first = reader.AddClient(a.Tick());
  const int second = reader.AddClient(b.Tick());
  OpenCom2();
  driver.onCall = [&](std::size_t index) {
    if (index != 100) return;
    EXPECT_TRUE(a.readings.empty());
    reader.Request(first);
    reader.Request(second);
    reader.Request(second);
  };
  reader.Request(first);
  driver.onCall = nullptr;
  EXPECT_EQ(driver.calls.size(), static_cast<std::size_t>(kReadingCalls));
  ASSERT_EQ(a.readings.size(), 1u);
  ASSERT_EQ(b.readings.size(), 1u);
  EXPECT_EQ(a.readings[0].completedMs, b.readings[0].completedMs);

  // Served, each asks afresh: one more reading each time.
  reader.Request(second);
  EXPECT_EQ(driver.calls.size(), 2u * kReadingCalls);
  EXPECT_EQ(a.readings.size(), 1u);
  EXPECT_EQ(b.readings.size(), 2u);
}

TEST_F(LinkReaderTest, SilentBoxIsReadOnceASecondAndGivesNoValues) {
  const int client = reader.AddClient(a.Tick());
  OpenCom2();
  driver.status = [](int) { return kStatusCts; };  // the port answers, the box never ready
  reader.Request(client);
  ASSERT_EQ(a.readings.size(), 1u);
  EXPECT_EQ(a.readings[0].State(), LinkState::Silent);
  EXPECT_FALSE(a.readings[0].Answered());
  EXPECT_EQ(a.readings[0].values, Sample{});
  const std::uint32_t silentAt = a.readings[0].completedMs;

  // Within the second: answered at once, without a line call.
  driver.Clear();
  for (std::uint32_t at : {silentAt + 1, silentAt + 500, silentAt + 998}) {
    clock.Set(at);
    reader.Request(client);
    EXPECT_EQ(a.readings.back().State(), LinkState::Silent);
  }
  EXPECT_TRUE(driver.calls.empty());

  // A second later it is read again, and now it answers.
  driver.status = [](int) { return kStatusDsr; };
  clock.Set(silentAt + 1000);
  reader.Request(client);
  EXPECT_EQ(driver.calls.size(), static_cast<std::size_t>(kReadingCalls));
  EXPECT_EQ(a.readings.back().State(), LinkState::Answering);
  EXPECT_TRUE(a.readings.back().Answered());
}

TEST_F(LinkReaderTest, StatusThatCanNoLongerBeReadIsAGoneDevice) {
  const int client = reader.AddClient(a.Tick());
  OpenCom2();
  QSignalSpy lost(&reader, &LinkReader::PortLost);
  reader.Request(client);
  ASSERT_EQ(a.readings.back().State(), LinkState::Answering);
  // The driver does not say why, but the status could be read before.
  driver.status = [](int) { return std::nullopt; };
  reader.Request(client);
  EXPECT_EQ(a.readings.back().State(), LinkState::Gone);
  EXPECT_EQ(driver.calls.back(), "close(7)");
  EXPECT_EQ(lost.count(), 1);
  EXPECT_FALSE(reader.PortIsOpen());
}

TEST_F(LinkReaderTest, PortWithoutReadableStatusIsSilentNotGone) {
  const int client = reader.AddClient(a.Tick());
  driver.status = [](int) { return std::nullopt; };  // a terminal without modem lines
  OpenCom2();
  reader.Request(client);
  EXPECT_EQ(a.readings.back().State(), LinkState::Silent);
  EXPECT_TRUE(reader.PortIsOpen());
  EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "close(7)"), 0);
}

// The adapter is pulled: the port is closed at once and nothing is read
// until it is back; it is looked for once a second and opened as at
// start-up, and the next reading has values again.
TEST_F(LinkReaderTest, VanishedDeviceIsLookedForOnceASecondAndReopenedAsAtStart) {
  const int client = reader.AddClient(a.Tick());
  OpenCom2();
  QSignalSpy lost(&reader, &LinkReader::PortLost);
  QSignalSpy back(&reader, &LinkReader::PortBack);

  driver.unplugged = true;
  reader.Request(client);
  ASSERT_EQ(a.readings.back().State(), LinkState::Gone);
  EXPECT_EQ(a.readings.back().values, Sample{});
  EXPECT_EQ(driver.calls.back(), "close(7)");
  ASSERT_EQ(lost.count(), 1);
  EXPECT_EQ(lost[0][0].toString(), QStringLiteral("COM2"));
  EXPECT_FALSE(reader.PortIsOpen());
  const std::uint32_t goneAt = a.readings.back().completedMs;

  // Within the second nothing touches the driver.
  driver.Clear();
  clock.Set(goneAt + 998);
  reader.Request(client);
  EXPECT_EQ(a.readings.back().State(), LinkState::Gone);
  EXPECT_TRUE(driver.calls.empty());
  // Then one attempt, which fails while it is away, and the next a second on.
  clock.Set(goneAt + 1000);
  reader.Request(client);
  clock.Set(goneAt + 1500);
  reader.Request(client);
  EXPECT_EQ(driver.calls, (Calls{"open(COM2)"}));
  EXPECT_EQ(a.readings.back().State(), LinkState::Gone);

  // Plugged in again: a new device node.
  driver.unplugged = false;
  driver.openHandle = 8;
  driver.Clear();
  clock.Set(goneAt + 2001);
  reader.Request(client);
  ASSERT_EQ(back.count(), 1);
  EXPECT_EQ(back[0][0].toString(), QStringLiteral("COM2"));
  ASSERT_GE(driver.calls.size(), 9u);
  EXPECT_EQ(Calls(driver.calls.begin(), driver.calls.begin() + 9),
            (Calls{"open(COM2)", "configure(8)", "timeouts(8)", "break(8,1)", "dtr(8,0)",
                   "rts(8,0)", "dtr(8,0)", "rts(8,0)", "break(8,1)"}));
  EXPECT_GE(driver.times[4] - driver.times[3], 100u);  // the power-up pause
  EXPECT_EQ(driver.calls.size(), 9u + kReadingCalls);  // and the reading it was asked for
  EXPECT_EQ(a.readings.back().State(), LinkState::Answering);
  EXPECT_EQ(a.readings.back().values.Terminal(2), 1023);
  EXPECT_TRUE(reader.PortIsOpen());
}

// A port named past four characters is the port that is lost and back.
TEST_F(LinkReaderTest, APortIsKnownByItsWholeName) {
  const int client = reader.AddClient(a.Tick());
  ASSERT_TRUE(Opened(reader, BoxPort{"COM14"}));
  QSignalSpy lost(&reader, &LinkReader::PortLost);
  QSignalSpy back(&reader, &LinkReader::PortBack);
  driver.unplugged = true;
  reader.Request(client);
  ASSERT_EQ(lost.count(), 1);
  EXPECT_EQ(lost[0][0].toString(), QStringLiteral("COM14"));
  driver.unplugged = false;
  driver.openHandle = 8;
  clock.Advance(kRetryMs);
  reader.Request(client);
  ASSERT_EQ(back.count(), 1);
  EXPECT_EQ(back[0][0].toString(), QStringLiteral("COM14"));
}

TEST_F(LinkReaderTest, AnotherPortChosenWhileGoneEndsTheSearch) {
  const int client = reader.AddClient(a.Tick());
  OpenCom2();
  QSignalSpy back(&reader, &LinkReader::PortBack);
  driver.unplugged = true;
  reader.Request(client);
  ASSERT_EQ(a.readings.back().State(), LinkState::Gone);
  // The user picks COM3, which is not there either: no port, no search.
  EXPECT_FALSE(Opened(reader, BoxPort{"COM3"}));
  driver.unplugged = false;
  driver.Clear();
  clock.Advance(5000);
  reader.Request(client);
  EXPECT_EQ(a.readings.back().State(), LinkState::NoPort);
  EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "open(COM2)"), 0);
  EXPECT_EQ(back.count(), 0);
}

TEST_F(LinkReaderTest, AfterTheBreakIsReleasedNothingReadsOrReopens) {
  const int client = reader.AddClient(a.Tick());
  OpenCom2();
  reader.ReleaseBreak();
  EXPECT_EQ(driver.calls, (Calls{"break(7,0)"}));
  reader.Request(client);
  clock.Advance(5000);
  reader.Request(client);
  EXPECT_EQ(driver.calls, (Calls{"break(7,0)"}));
  EXPECT_TRUE(a.readings.empty());
  EXPECT_TRUE(reader.PortIsOpen());  // the port itself stays held
}

// The same on the link's own thread. A gate in the driver holds the link in
// the middle of a reading until the test lets it go; the test then waits for
// the finished reading on the event loop.
// Runs the event loop until the client's tick has had `count` readings.
void WaitForDeliveries(const Ticks& ticks, std::size_t count) {
  EXPECT_TRUE(test::WaitUntil([&ticks, count] { return ticks.readings.size() >= count; }));
}

class LinkReaderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.status = [](int) { return kStatusDsr | kStatusCts; };
  }

  FakeClock clock{1000, 1};
  ScopedClock clockInUse{&clock};
  test::ScriptedDriver driver{&clock};
  test::GatedDriver gate{driver};
  Ticks a;
  Ticks b;
};

TEST_F(LinkReaderThreadTest, RequestsDuringAReadingShareItOnTheLinksThread) {
  LinkReader reader(std::make_unique<LineLink>(gate), LinkMode::Thread);
  const int first = reader.AddClient(a.Tick());
  const int second = reader.AddClient(b.Tick());
  ASSERT_TRUE(Opened(reader, kCom2));
  const std::size_t before = driver.calls.size();

  gate.HoldAt(100);
  reader.Request(first);
  gate.reached.acquire();
  reader.Request(first);  // its timer again: nothing more
  reader.Request(second);
  gate.ReleaseIfHeld();
  WaitForDeliveries(b, 1);
  ASSERT_EQ(a.readings.size(), 1u);
  EXPECT_EQ(a.readings[0].values, b.readings[0].values);
  EXPECT_EQ(a.readings[0].completedMs, b.readings[0].completedMs);
  EXPECT_EQ(a.readings[0].State(), LinkState::Answering);
  reader.Shutdown();
  EXPECT_EQ(driver.calls.size() - before, static_cast<std::size_t>(kReadingCalls));
}

// A port operation asked for during a reading returns at once and runs after
// the reading.
TEST_F(LinkReaderThreadTest, PortOperationsRunAfterTheReadingInFlight) {
  LinkReader reader(std::make_unique<LineLink>(gate), LinkMode::Thread);
  const int client = reader.AddClient(a.Tick());
  ASSERT_TRUE(Opened(reader, kCom2));
  const std::size_t before = driver.calls.size();

  gate.HoldAt(50);
  reader.Request(client);
  gate.reached.acquire();
  driver.openHandle = 9;
  std::optional<bool> opened;
  reader.Open(BoxPort{"COM3"}, [&opened](bool ok) { opened = ok; });
  EXPECT_EQ(driver.calls.size(), before + 49);  // the link is still held
  gate.ReleaseIfHeld();
  ASSERT_TRUE(test::WaitUntil([&opened] { return opened.has_value(); }));
  EXPECT_TRUE(*opened);
  // The whole reading came first, then the close and the open.
  ASSERT_GT(driver.calls.size(), before + kReadingCalls + 1);
  const Calls reading(driver.calls.begin() + static_cast<std::ptrdiff_t>(before),
                      driver.calls.begin() + static_cast<std::ptrdiff_t>(before + kReadingCalls));
  EXPECT_EQ(std::count(reading.begin(), reading.end(), "close(7)"), 0);
  EXPECT_EQ(driver.calls[before + kReadingCalls], "close(7)");
  EXPECT_EQ(driver.calls[before + kReadingCalls + 1], "open(COM3)");
  WaitForDeliveries(a, 1);
  EXPECT_EQ(a.readings[0].State(), LinkState::Answering);

  // Releasing the break likewise comes after the reading, and ends the reading.
  const std::size_t beforeClose = driver.calls.size();
  gate.HoldAt(10);
  reader.Request(client);
  gate.reached.acquire();
  reader.ReleaseBreak();
  gate.ReleaseIfHeld();
  reader.Request(client);
  reader.Shutdown();
  EXPECT_EQ(driver.calls.size(), beforeClose + kReadingCalls + 1);
  EXPECT_EQ(driver.calls.back(), "break(9,0)");
}

// Only the last of several opens asked for in a row tells its outcome: the
// one the user chose last.
TEST_F(LinkReaderThreadTest, OnlyTheLastOpenAskedForAnswers) {
  LinkReader reader(std::make_unique<LineLink>(gate), LinkMode::Thread);
  std::vector<std::string> answers;
  gate.HoldAt(1);  // the first open's first line change after its break
  reader.Open(kCom2, [&answers](bool) { answers.push_back("COM2"); });
  gate.reached.acquire();
  std::optional<bool> opened;
  reader.Open(BoxPort{"COM3"}, [&](bool ok) {
    answers.push_back("COM3");
    opened = ok;
  });
  gate.ReleaseIfHeld();
  ASSERT_TRUE(test::WaitUntil([&opened] { return opened.has_value(); }));
  EXPECT_EQ(answers, std::vector<std::string>{"COM3"});
  EXPECT_TRUE(reader.PortIsOpen());
}

}  // namespace
}  // namespace quarn
