#include "device/ftdi/ftdi_sync_link.h"

#include <gtest/gtest.h>

#include <memory>

#include "device/clock.h"
#include "device/simulation/simulated_box.h"
#include "device/simulation/simulated_ftdi.h"
#include "tests/support/fake_clock.h"

namespace quarn {
namespace {

// The value sets the line link is tested with.
constexpr std::array<std::array<int, 6>, 5> kValueSets{{
    {100, 1023, 0, 512, 1, 777},
    {0, 1023, 512, 511, 1, 1023},
    {1, 2, 3, 4, 5, 6},
    {700, 700, 700, 700, 700, 700},
    {0x2AA, 0x155, 0x3FF, 0, 0x200, 0x001},
}};

Sample SampleOf(const std::array<int, 6>& values) {
  return Sample{values};
}

// The link through the chip model in front of the simulated box, on a clock
// that moves only as it is read: no real time passes.
class FtdiSyncLinkTest : public ::testing::Test {
 protected:
  void Make(SimulatedFtdiOptions options = {}, int baud = kDefaultBitbangBaud) {
    link.reset();
    chip = std::make_unique<SimulatedFtdiChip>(box, options);
    link = std::make_unique<FtdiSyncLink>(
        chip.get(), [this](const std::string&) { return located ? *located : chip->Location(); },
        baud);
  }
  void Open() { ASSERT_EQ(link->Open(BoxPort{"COM2"}), OpenStatus::Ok); }

  void ExpectReading(const std::array<int, 6>& values) {
    const BoxReading reading = link->Read();
    ASSERT_EQ(reading.status, ReadingStatus::Answered);
    EXPECT_EQ(reading.values, SampleOf(values));
  }
  // What the box must never see, whatever the test did.
  void ExpectChipKeptWithinItsLimits() {
    EXPECT_FALSE(chip->Hung()) << "a write beyond the chip's FIFO limits";
    EXPECT_EQ(chip->ShortLevels(), 0) << "a level too short for the box";
  }

  FakeUsClock clock{7000000000, 1};
  ScopedClock scopedClock{&clock};
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal(kValueSets[0])};
  std::optional<FtdiLocation> located;  // what the locator says instead of the chip
  std::unique_ptr<SimulatedFtdiChip> chip;
  std::unique_ptr<FtdiSyncLink> link;
};

TEST_F(FtdiSyncLinkTest, ReadingsAreExactOnEveryChipInAFewTransfers) {
  const struct {
    FtdiChip chip;
    int channel;
    std::uint64_t maxTransfers;  // for one reading once the window has shrunk
  } cases[] = {
      {FtdiChip::Ft232R, 0, 12}, {FtdiChip::Ft2232C, 1, 12}, {FtdiChip::Ft231X, 0, 12},
      {FtdiChip::Ft2232H, 0, 6}, {FtdiChip::Ft4232H, 3, 6},  {FtdiChip::Ft232H, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FactsOf(c.chip).name);
    Make({.chip = c.chip, .boxChannel = c.channel});
    Open();
    EXPECT_EQ(link->Chip(), c.chip);
    // The first reading waits the full 3 ms for each DSR.
    box.SetSignal(SimulatedBoxDriver::ConstantSignal(kValueSets[0]));
    ExpectReading(kValueSets[0]);
    for (const auto& values : kValueSets) {
      box.SetSignal(SimulatedBoxDriver::ConstantSignal(values));
      const std::uint64_t before = chip->Transfers();
      ExpectReading(values);
      ExpectReading(values);
      EXPECT_LE(chip->Transfers() - before, 2 * c.maxTransfers);
    }
    // The box answers at once: the window has shrunk to the shortest.
    EXPECT_EQ(link->WindowSteps(), PadPolicy::kShortestWindowSteps);
    EXPECT_EQ(link->Retries(), 0);
    ExpectChipKeptWithinItsLimits();
  }
}

TEST_F(FtdiSyncLinkTest, FasterStepRatesKeepEveryLevelLongEnoughForTheBox) {
  for (const int baud : {3000, 12000}) {
    SCOPED_TRACE(baud);
    Make({.chip = FtdiChip::Ft232H}, baud);
    EXPECT_GT(link->Plan().phaseSteps, 1);
    Open();
    ExpectReading(kValueSets[0]);
    ExpectReading(kValueSets[0]);
    ExpectChipKeptWithinItsLimits();
  }
}

TEST_F(FtdiSyncLinkTest, AChipSteppingFasterThanPlannedForIsCaughtByTheLevelCheck) {
  // The check behind every other test: levels come out too short when the
  // chip steps four times faster than the link's plan allows for.
  Make({.stepsPerBaud = 4 * kStepsPerBaud});
  Open();
  link->Read();
  EXPECT_GT(chip->ShortLevels(), 0);
}

TEST_F(FtdiSyncLinkTest, ABoxThatNeverRaisesDsrGivesNoValues) {
  const struct {
    const char* name;
    bool noBox;
  } cases[] = {{"converting for ever", false}, {"no box on the cable", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box.SetConversionMs(c.noBox ? 0 : 100000000);
    box.SetMissing("COM1", c.noBox);
    Make();
    Open();
    for (int i = 0; i < 2; ++i) {
      const BoxReading reading = link->Read();
      EXPECT_EQ(reading.status, ReadingStatus::Silent);
      EXPECT_EQ(reading.values, Sample{});
      EXPECT_EQ(link->WindowSteps(), link->Plan().fullPadSteps);
    }
    link->Close();
  }
}

TEST_F(FtdiSyncLinkTest, ALateDsrTakesTheReadingAgainWithTheFullWindow) {
  Make();
  Open();
  ExpectReading(kValueSets[0]);
  ASSERT_EQ(link->WindowSteps(), PadPolicy::kShortestWindowSteps);

  // Conversions now take 1..2 ms: far beyond the shrunk window, so its
  // cycles would have clocked the box while it converted.
  box.SetConversionMs(2);
  box.SetSignal(SimulatedBoxDriver::ConstantSignal(kValueSets[1]));
  ExpectReading(kValueSets[1]);
  EXPECT_EQ(link->Retries(), 1);
  // The window now covers more than a millisecond even at the shortest step.
  EXPECT_GT(std::uint64_t{link->Plan().shortestStepNs} * link->WindowSteps(), 1000000u);
  ExpectReading(kValueSets[1]);
  EXPECT_EQ(link->Retries(), 1);
  ExpectChipKeptWithinItsLimits();
}

TEST_F(FtdiSyncLinkTest, ShortAndEmptyReadsMakeNoDifference) {
  for (const FtdiChip kind : {FtdiChip::Ft232R, FtdiChip::Ft2232H}) {
    SCOPED_TRACE(FactsOf(kind).name);
    Make({.chip = kind});
    chip->SetReadCaps({0, 7, 0, 0, 1, 64, 3});
    Open();
    for (const auto& values : kValueSets) {
      box.SetSignal(SimulatedBoxDriver::ConstantSignal(values));
      ExpectReading(values);
    }
    ExpectChipKeptWithinItsLimits();
  }
}

TEST_F(FtdiSyncLinkTest, AShortStallStretchesTheReadingALongOneFailsItAndTheBoxStartsAfresh) {
  Make();
  Open();
  ExpectReading(kValueSets[0]);

  chip->StallAfterSteps(100, 50000);  // 50 ms
  ExpectReading(kValueSets[0]);

  chip->StallAfterSteps(100, 5000000);  // 5 s
  const std::uint32_t start = TimeGetTime();
  const BoxReading failed = link->Read();
  EXPECT_EQ(failed.status, ReadingStatus::LineFailed);
  EXPECT_EQ(failed.values, Sample{});
  EXPECT_LT(TimeGetTime() - start, 2000u) << "gave up only after the stall";

  // The box may have been left in the middle of a cycle: the next reading
  // powers it afresh and is exact.
  box.SetSignal(SimulatedBoxDriver::ConstantSignal(kValueSets[2]));
  clock.Advance(5000000);
  ExpectReading(kValueSets[2]);
  ExpectReading(kValueSets[2]);
  ExpectChipKeptWithinItsLimits();
}

TEST_F(FtdiSyncLinkTest, AnUnpluggedChipIsGoneUntilItIsBackAndIsFoundAgainBySerialNumber) {
  Make();
  Open();
  ExpectReading(kValueSets[0]);

  chip->UnplugAfterSteps(150);  // in the middle of the second cycle
  const BoxReading gone = link->Read();
  EXPECT_EQ(gone.status, ReadingStatus::Gone);
  EXPECT_EQ(gone.values, Sample{});
  const std::uint64_t transfers = chip->Transfers();
  EXPECT_EQ(link->Read().status, ReadingStatus::Gone);
  EXPECT_EQ(chip->Transfers(), transfers) << "a gone chip is not asked again";
  EXPECT_TRUE(link->IsOpen());

  link->Close();
  EXPECT_EQ(link->Open(BoxPort{"COM2"}), OpenStatus::NotFound);
  EXPECT_FALSE(link->IsOpen());

  // Back at another address, and its tty not (yet) to be found: the serial
  // number finds it.
  chip->Plug();
  located = FtdiLocation{};
  Open();
  box.SetSignal(SimulatedBoxDriver::ConstantSignal(kValueSets[3]));
  ExpectReading(kValueSets[3]);
  link->Close();
  // A port the link never opened is not looked for by serial number.
  EXPECT_EQ(link->Open(BoxPort{"COM3"}), OpenStatus::NotFound);
}

TEST_F(FtdiSyncLinkTest, ChipsWithoutDtrAndDsrAreRefusedWithoutBeingTouched) {
  for (const FtdiChip kind : {FtdiChip::Ft230X, FtdiChip::OtherX, FtdiChip::Ft232AmBm}) {
    SCOPED_TRACE(FactsOf(kind).name);
    Make({.chip = kind});
    EXPECT_EQ(link->Open(BoxPort{"COM2"}), OpenStatus::NotSerial);
    EXPECT_FALSE(link->IsOpen());
    EXPECT_FALSE(link->WhyRefused().empty());
    EXPECT_EQ(chip->Transfers(), 0u);
  }
  Make({.chip = FtdiChip::Ft230X});
  link->Open(BoxPort{"COM2"});
  EXPECT_NE(link->WhyRefused().find("FT230X"), std::string::npos) << link->WhyRefused();
}

TEST_F(FtdiSyncLinkTest, ADualChipIsOpenedOnTheChannelOfThePortsTty) {
  Make({.chip = FtdiChip::Ft2232H, .boxChannel = 1});
  Open();
  ExpectReading(kValueSets[0]);
  link->Close();

  // The other channel's pins lead nowhere: no box answers there.
  FtdiLocation wrong = chip->Location();
  wrong.usb.channel = 0;
  located = wrong;
  Open();
  EXPECT_EQ(link->Read().status, ReadingStatus::Silent);
}

TEST_F(FtdiSyncLinkTest, RestAndReleaseMoveOnlyTheBreakAndCloseGivesTheChipBack) {
  Make();
  Open();
  link->ReleaseBreak();
  EXPECT_EQ(link->Read().status, ReadingStatus::Silent);  // no power, no answer
  link->PutLinesAtRest();
  clock.Advance(SimulatedBoxDriver::kPowerUpMs * 1000);
  ExpectReading(kValueSets[0]);

  link->Close();
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(link->Read().status, ReadingStatus::NoPort);
  // Given back: another program (here, the chip model itself) may open it.
  EXPECT_EQ(chip->Open(chip->Location().usb), OpenStatus::Ok);
  chip->Close();
}

// The libftdi calls failing as they do without a device: each failure gives
// the link's answer, and nothing is left open.
class FailingPort final : public FtdiPort {
 public:
  explicit FailingPort(FtdiPort& inner) : inner_(inner) {}

  OpenStatus openStatus = OpenStatus::Ok;
  int writesLeft = -1;  // successful writes before they fail; -1: never fail
  int readsLeft = -1;
  LineFault fault = LineFault::Failed;

  OpenStatus Open(const FtdiUsbLocation& where) override {
    return openStatus == OpenStatus::Ok ? inner_.Open(where) : openStatus;
  }
  bool EnterSyncBitbang(std::uint8_t outputs) override { return inner_.EnterSyncBitbang(outputs); }
  bool SetBaudRate(int baud) override { return inner_.SetBaudRate(baud); }
  bool SetLatencyTimer(int ms) override { return inner_.SetLatencyTimer(ms); }
  bool Flush() override { return inner_.Flush(); }
  int Write(const std::uint8_t* data, int size) override {
    return Left(writesLeft) ? inner_.Write(data, size) : -1;
  }
  int Read(std::uint8_t* data, int size) override {
    return Left(readsLeft) ? inner_.Read(data, size) : -1;
  }
  void Close() override { inner_.Close(); }
  LineFault LastFault() const override { return fault; }
  std::string LastError() const override { return "usb bulk write failed"; }

 private:
  static bool Left(int& count) { return count < 0 || count-- > 0; }

  FtdiPort& inner_;
};

TEST_F(FtdiSyncLinkTest, LibFtdiFailuresGiveTheLinksAnswers) {
  Make();
  FailingPort port(*chip);
  FtdiSyncLink failing(&port, [this](const std::string&) { return chip->Location(); });

  for (const OpenStatus why :
       {OpenStatus::NotFound, OpenStatus::PermissionDenied, OpenStatus::Busy}) {
    port.openStatus = why;
    EXPECT_EQ(failing.Open(BoxPort{"COM2"}), why);
    EXPECT_FALSE(failing.IsOpen());
  }
  port.openStatus = OpenStatus::Ok;

  // Entering the mode fails: nothing stays open.
  port.writesLeft = 0;
  EXPECT_EQ(failing.Open(BoxPort{"COM2"}), OpenStatus::Failed);
  EXPECT_FALSE(failing.IsOpen());
  port.writesLeft = 0;
  port.fault = LineFault::Gone;
  EXPECT_EQ(failing.Open(BoxPort{"COM2"}), OpenStatus::NotFound);

  const struct {
    const char* name;
    bool writes;
    LineFault fault;
    ReadingStatus status;
  } cases[] = {
      {"write failing", true, LineFault::Failed, ReadingStatus::LineFailed},
      {"read failing", false, LineFault::Failed, ReadingStatus::LineFailed},
      {"read finding the device gone", false, LineFault::Gone, ReadingStatus::Gone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port.writesLeft = -1;
    port.readsLeft = -1;
    port.fault = c.fault;
    ASSERT_EQ(failing.Open(BoxPort{"COM2"}), OpenStatus::Ok);
    (c.writes ? port.writesLeft : port.readsLeft) = 1;
    const BoxReading reading = failing.Read();
    EXPECT_EQ(reading.status, c.status);
    EXPECT_EQ(reading.values, Sample{});
    failing.Close();
  }
}

TEST_F(FtdiSyncLinkTest, ABuildWithoutLibFtdiSaysSo) {
  FtdiSyncLink none(nullptr, [](const std::string&) { return FtdiLocation{}; });
  EXPECT_EQ(none.Open(BoxPort{"COM2"}), OpenStatus::Failed);
  EXPECT_NE(none.WhyRefused().find("libftdi"), std::string::npos);
  EXPECT_EQ(none.Read().status, ReadingStatus::NoPort);
  EXPECT_EQ(MakeLibFtdiPort() != nullptr, HaveLibFtdi());
}

}  // namespace
}  // namespace quarn
