#include "device/port_choosing_link.h"

#include <gtest/gtest.h>

#include "tests/device/port_choosing_fixture.h"

namespace quarn {
namespace {

// What the kernel shows behind each port, told straight from the adapters:
// an FTDI adapter's chip while its tty is shown, a plain UART elsewhere.
class PortChoosingLinkTest : public PortChoosingFixture {
 protected:
  void Make(bool bitbangWanted) {
    const auto lookUp = [this](const std::string& port) {
      ++lookUps;
      for (const auto& adapter : bus.adapters) {
        if (adapter->port != port) continue;
        return adapter->ttyShown ? adapter->chip.Location() : FtdiLocation{};
      }
      FtdiLocation uart;
      uart.status = OpenStatus::NotSerial;
      uart.refusal = "it is no FTDI adapter (its driver is serial8250)";
      return uart;
    };
    PortChoosingFixture::Make(bitbangWanted, lookUp, lookUp);
  }

  int lookUps = 0;
};

TEST_F(PortChoosingLinkTest, EachPortIsReadTheWayItsAdapterAllowsAsTheUserMovesBetweenThem) {
  FtdiAdapter& ftdi = AddFtdi("COM2");
  Make(true);
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  EXPECT_EQ(link->TimeLineCalls(3), std::nullopt);
  EXPECT_TRUE(link->WhyNotBitbang().empty());

  ExpectOpenedAndRead("COM1", LinkWay::Lines);
  EXPECT_TRUE(link->TimeLineCalls(3).has_value());
  EXPECT_NE(link->WhyNotBitbang().find("no FTDI adapter"), std::string::npos);

  // Given back a moment ago, the chip has no tty yet: it is the chip's port
  // all the same, and the chip is found by its serial number.
  ASSERT_FALSE(ftdi.ttyShown);
  EXPECT_EQ(link->WayFor("COM2"), LinkWay::Bitbang);
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  ExpectOpenedAndRead("COM3", LinkWay::Lines);
  ShowTty(ftdi, true);
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  // Opened again while it is held.
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);

  link->Close();
  EXPECT_FALSE(link->IsOpen());
  EXPECT_FALSE(bus.Holds());
}

TEST_F(PortChoosingLinkTest, AStartOnAPlainPortStillReadsTheFtdiPortInBitbangMode) {
  AddFtdi("COM2");
  Make(true);
  EXPECT_EQ(link->InUse(), LinkWay::Lines);
  ExpectOpenedAndRead("COM1", LinkWay::Lines);
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
}

TEST_F(PortChoosingLinkTest, TheBreakIsReleasedAndSetAgainByTheLinkInUse) {
  AddFtdi("COM2");
  Make(true);
  for (const char* port : {"COM2", "COM1"}) {
    SCOPED_TRACE(port);
    ASSERT_EQ(link->Open(BoxPort{port}), OpenStatus::Ok);
    ASSERT_TRUE(link->Read().Answered());
    link->ReleaseBreak();
    EXPECT_EQ(link->Read().status, ReadingStatus::Silent) << "the box kept its power";
    link->PutLinesAtRest();
    clock.Advance(SimulatedBoxDriver::kPowerUpMs * 1000);
    EXPECT_TRUE(link->Read().Answered());
  }
}

TEST_F(PortChoosingLinkTest, WithoutBitbangWantedEveryPortIsReadLineByLineAndNoChipIsTouched) {
  FtdiAdapter& ftdi = AddFtdi("COM2");
  Make(false);
  for (const char* port : {"COM2", "COM1", "COM2"}) ExpectOpenedAndRead(port, LinkWay::Lines);
  EXPECT_EQ(ftdi.chip.Transfers(), 0u);
  EXPECT_EQ(lookUps, 0);
  EXPECT_TRUE(link->WhyNotBitbang().empty());
}

TEST_F(PortChoosingLinkTest, AnFtdiChipThatCannotCarryTheBoxIsReadLineByLineAndLeftAlone) {
  FtdiAdapter& ftdi = AddFtdi("COM2", {.chip = FtdiChip::Ft230X});
  Make(true);
  EXPECT_EQ(link->WayFor("COM2"), LinkWay::Lines);
  ExpectOpenedAndRead("COM2", LinkWay::Lines);
  EXPECT_NE(link->WhyNotBitbang().find("FT230X"), std::string::npos) << link->WhyNotBitbang();
  EXPECT_EQ(ftdi.chip.Transfers(), 0u);
}

TEST_F(PortChoosingLinkTest, AnUnpluggedChipIsLookedForAgainInBitbangModeAndReadSoWhenBack) {
  for (const bool ttyBackFirst : {false, true}) {
    SCOPED_TRACE(ttyBackFirst ? "its tty back before the chip is looked for"
                              : "the chip found by serial number before its tty is back");
    link.reset();
    bus.adapters.clear();
    FtdiAdapter& ftdi = AddFtdi("COM2");
    Make(true);
    ExpectOpenedAndRead("COM2", LinkWay::Bitbang);

    ftdi.chip.UnplugAfterSteps(150);  // in the middle of the reading's second cycle
    const BoxReading gone = link->Read();
    EXPECT_EQ(gone.status, ReadingStatus::Gone);
    EXPECT_EQ(link->Read().status, ReadingStatus::Gone) << "until it is closed";
    // Neither the chip nor its tty is there: the port is not to be found,
    // and nothing is held.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(Reopen("COM2"), OpenStatus::NotFound);
      EXPECT_FALSE(link->IsOpen());
      EXPECT_FALSE(link->Lines().IsOpen());
      EXPECT_FALSE(bus.Holds());
    }

    ftdi.chip.Plug();  // at another address
    if (ttyBackFirst) ShowTty(ftdi, true);
    ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  }
}

TEST_F(PortChoosingLinkTest, EachChipIsFoundAgainForItsOwnPort) {
  AddFtdi("COM2", {.serial = "FTAAAA", .address = 5});
  AddFtdi("COM3", {.chip = FtdiChip::Ft232H, .serial = "FTBBBB", .address = 6});
  Make(true);
  // Both ttys are gone once their chips were held: each port leads to its
  // own chip again, whichever was held last.
  for (const char* port : {"COM2", "COM3", "COM2", "COM3", "COM1", "COM2"}) {
    ExpectOpenedAndRead(port, std::string(port) == "COM1" ? LinkWay::Lines : LinkWay::Bitbang);
  }
  EXPECT_EQ(link->Bitbang().Chip(), FtdiChip::Ft232R);
  ExpectOpenedAndRead("COM3", LinkWay::Bitbang);
  EXPECT_EQ(link->Bitbang().Chip(), FtdiChip::Ft232H);
}

TEST_F(PortChoosingLinkTest, ABitbangOpenThatFailsIsReportedAndNotReadLineByLine) {
  AddFtdi("COM2");
  Make(true);
  for (const OpenStatus why : {OpenStatus::PermissionDenied, OpenStatus::Busy}) {
    bus.refusal = why;
    EXPECT_EQ(link->Open(BoxPort{"COM2"}), why);
    EXPECT_EQ(link->InUse(), LinkWay::Bitbang);
    EXPECT_FALSE(link->IsOpen());
    EXPECT_FALSE(link->Lines().IsOpen());
    EXPECT_EQ(link->Read().status, ReadingStatus::NoPort);
    EXPECT_EQ(link->OpenHint(why), BitbangOpenHint(why));
  }
  EXPECT_NE(link->OpenHint(OpenStatus::PermissionDenied), "");
  bus.refusal = OpenStatus::Ok;
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  // A tty this user may not open is a matter of the dialout group instead.
  ExpectOpenedAndRead("COM1", LinkWay::Lines);
  EXPECT_EQ(link->OpenHint(OpenStatus::PermissionDenied), "");
}

TEST(BitbangOpenHintTest, OnlyADeniedUsbNodeGetsTheUdevRule) {
  const struct {
    OpenStatus why;
    bool hint;
  } cases[] = {
      {OpenStatus::Ok, false},        {OpenStatus::NotFound, false},
      {OpenStatus::Busy, false},      {OpenStatus::PermissionDenied, true},
      {OpenStatus::NotSerial, false}, {OpenStatus::Failed, false},
      {OpenStatus::NoCts, false},     {OpenStatus::NoBreak, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.why));
    EXPECT_EQ(!BitbangOpenHint(c.why).empty(), c.hint);
  }
  const std::string hint = BitbangOpenHint(OpenStatus::PermissionDenied);
  for (const char* part : {"60-quarn610-ftdi.rules", "/etc/udev/rules.d",
                           "\n  sudo udevadm control --reload-rules && sudo udevadm trigger\n",
                           "plug the adapter in"}) {
    EXPECT_NE(hint.find(part), std::string::npos) << part;
  }
  EXPECT_NE(hint.back(), '\n');
}

}  // namespace
}  // namespace quarn
