#include "device/ftdi/ftdi_chip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "device/adapters/adapter.h"
#include "device/ftdi/ftdi_port.h"
#include "device/ftdi/ftdi_stream.h"
#include "device/ftdi/ftdi_sync_link.h"
#include "device/simulation/simulated_box.h"
#include "tests/device/adapters/fake_sysfs.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(FtdiChipTest, TheChipIsToldByItsReleaseAndForTheXSeriesByItsProductString) {
  const struct {
    unsigned bcd;
    const char* product;
    FtdiChip chip;
  } cases[] = {
      {0x400, "USB <-> Serial", FtdiChip::Ft232AmBm},
      {0x500, "Dual RS232", FtdiChip::Ft2232C},
      {0x600, "FT232R USB UART", FtdiChip::Ft232R},
      {0x600, "Anything at all", FtdiChip::Ft232R},
      {0x700, "Dual RS232-HS", FtdiChip::Ft2232H},
      {0x800, "Quad RS232-HS", FtdiChip::Ft4232H},
      {0x900, "Single RS232-HS", FtdiChip::Ft232H},
      {0x1000, "FT231X USB UART", FtdiChip::Ft231X},
      {0x1000, "FT230X Basic UART", FtdiChip::Ft230X},
      {0x1000, "Cable 3000", FtdiChip::OtherX},
      {0x1234, "FT232R USB UART", FtdiChip::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IdentifyFtdiChip(c.bcd, c.product), c.chip) << std::hex << c.bcd << " " << c.product;
  }
}

AdapterInfo Ftdi(unsigned bcd, const char* product, int interfaceNumber) {
  AdapterInfo info;
  info.kind = AdapterKind::LiveStatus;
  info.device = "/dev/ttyUSB0";
  info.driver = "ftdi_sio";
  info.vendorId = "0403";
  info.productId = "6010";
  info.product = product;
  info.busNumber = 3;
  info.deviceAddress = 17;
  info.serial = "FT5XYZ";
  info.bcdDevice = bcd;
  info.interfaceNumber = interfaceNumber;
  return info;
}

TEST(FtdiChipTest, LocatingTakesTheChannelFromTheInterfaceAndRefusesChipsWithoutDtrAndDsr) {
  const struct {
    const char* name;
    AdapterInfo adapter;
    OpenStatus status;
    int channel;
    const char* refusalMentions;
  } cases[] = {
      {"FT232R", Ftdi(0x600, "FT232R USB UART", 0), OpenStatus::Ok, 0, ""},
      {"FT2232H channel B", Ftdi(0x700, "Dual RS232-HS", 1), OpenStatus::Ok, 1, ""},
      {"FT4232H channel D", Ftdi(0x800, "Quad RS232-HS", 3), OpenStatus::Ok, 3, ""},
      {"FT231X", Ftdi(0x1000, "FT231X USB UART", 0), OpenStatus::Ok, 0, ""},
      {"FT230X", Ftdi(0x1000, "FT230X Basic UART", 0), OpenStatus::NotSerial, 0, "FT230X"},
      {"other X", Ftdi(0x1000, "Cable 3000", 0), OpenStatus::NotSerial, 0, "FT231X"},
      {"AM/BM", Ftdi(0x400, "USB <-> Serial", 0), OpenStatus::NotSerial, 0, "synchronous"},
      {"FT2232C interface 2", Ftdi(0x500, "Dual RS232", 2), OpenStatus::NotSerial, 0, "channel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FtdiLocation where = LocateFtdi(c.adapter);
    EXPECT_EQ(where.status, c.status);
    EXPECT_NE(where.refusal.find(c.refusalMentions), std::string::npos) << where.refusal;
    if (c.status != OpenStatus::Ok) continue;
    EXPECT_TRUE(where.refusal.empty());
    EXPECT_EQ(where.usb.channel, c.channel);
    EXPECT_EQ(where.usb.bus, 3);
    EXPECT_EQ(where.usb.address, 17);
    EXPECT_EQ(where.usb.vendorId, 0x0403);
    EXPECT_EQ(where.usb.productId, 0x6010);
    EXPECT_EQ(where.usb.serial, "FT5XYZ");
  }

  AdapterInfo cp210x = Ftdi(0x100, "CP2102", 0);
  cp210x.driver = "cp210x";
  const FtdiLocation other = LocateFtdi(cp210x);
  EXPECT_EQ(other.status, OpenStatus::NotSerial);
  EXPECT_NE(other.refusal.find("no FTDI adapter"), std::string::npos);
  EXPECT_EQ(LocateFtdi(AdapterInfo{}).status, OpenStatus::NotFound);
}

// A dual-channel chip as the kernel shows it: one USB device, an interface
// per channel, a tty under each.
class FtdiSysfsTest : public ::testing::Test, protected FakeSysfs {
 protected:
  FtdiSysfsTest() : FakeSysfs("quarn-ftdi-sysfs") {
    const fs::path usb = root / "devices" / "pci0000:00" / "usb3" / "3-2";
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6010");
    Write(usb / "product", "Dual RS232-HS");
    Write(usb / "busnum", "3");
    Write(usb / "devnum", "12");
    Write(usb / "serial", "FT9ABCD");
    Write(usb / "bcdDevice", "0700");
    for (const int channel : {0, 1}) {
      const std::string tty = "ttyUSB" + std::to_string(channel);
      const fs::path interface = usb / ("3-2:1." + std::to_string(channel));
      Write(interface / "bInterfaceNumber", "0" + std::to_string(channel));
      const fs::path port = interface / tty;
      DriverLink(port, "usb-serial", "ftdi_sio");
      TtyLinks(tty, port);
    }
  }
};

TEST_F(FtdiSysfsTest, EachTtyOfADualChipIsItsOwnChannelOfOneDevice) {
  for (const int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    const AdapterInfo info = LookUpAdapter("/dev/ttyUSB" + std::to_string(channel), root.string());
    EXPECT_EQ(info.busNumber, 3);
    EXPECT_EQ(info.deviceAddress, 12);
    EXPECT_EQ(info.serial, "FT9ABCD");
    EXPECT_EQ(info.bcdDevice, 0x700u);
    EXPECT_EQ(info.interfaceNumber, channel);
    const FtdiLocation where = LocateFtdi(info);
    ASSERT_EQ(where.status, OpenStatus::Ok);
    EXPECT_EQ(where.chip, FtdiChip::Ft2232H);
    EXPECT_EQ(where.usb.channel, channel);
  }
  // A tty sysfs does not know.
  EXPECT_EQ(LocateFtdi(LookUpAdapter("/dev/ttyUSB7", root.string())).status, OpenStatus::NotFound);
}

TEST_F(FtdiSysfsTest, APortAnotherProgramHoldsIsBusyAndLeftAlone) {
  // The simulated box stands in for the ttys: it knows COM1 and COM2.
  SimulatedBoxDriver ttys(SimulatedBoxDriver::ConstantSignal({}));
  const auto locate = SysfsFtdiLocator(
      ttys,
      [this](const std::string& port) { return port == "COM1" ? "/dev/ttyUSB1" : "/dev/ttyUSB7"; },
      root.string());
  OpenStatus why = OpenStatus::Ok;
  const int held = ttys.Open("COM1", &why);
  ASSERT_GT(held, 0);
  EXPECT_EQ(locate("COM1").status, OpenStatus::Busy);
  ttys.Close(held);
  const FtdiLocation free = locate("COM1");
  EXPECT_EQ(free.status, OpenStatus::Ok);
  EXPECT_EQ(free.usb.channel, 1);
  // Whatever is refused is refused before the tty is touched.
  const std::uint64_t calls = ttys.CallCount();
  EXPECT_EQ(locate("COM2").status, OpenStatus::NotFound);
  EXPECT_EQ(ttys.CallCount(), calls);
}

TEST(FtdiPortTest, LibFtdiOpenResultsMeanWhatTheUserCanDoAboutThem) {
  const struct {
    int result;
    UsbNodeAccess node;
    OpenStatus status;
  } cases[] = {
      {0, UsbNodeAccess::Usable, OpenStatus::Ok},
      {0, UsbNodeAccess::Unknown, OpenStatus::Ok},
      {-4, UsbNodeAccess::Missing, OpenStatus::NotFound},
      {-4, UsbNodeAccess::Denied, OpenStatus::PermissionDenied},
      {-3, UsbNodeAccess::Unknown, OpenStatus::NotFound},  // by serial: no such device
      {-3, UsbNodeAccess::Usable, OpenStatus::Busy},       // the configuration is in use
      {-3, UsbNodeAccess::Stale, OpenStatus::NotFound},    // no device behind the node
      {-5, UsbNodeAccess::Usable, OpenStatus::Busy},       // another program claimed the channel
      {-8, UsbNodeAccess::Usable, OpenStatus::PermissionDenied},
      {-4, UsbNodeAccess::Usable, OpenStatus::Failed},
      {-6, UsbNodeAccess::Usable, OpenStatus::Failed},
      {-12, UsbNodeAccess::Unknown, OpenStatus::Failed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenStatusOfLibFtdi(c.result, c.node), c.status)
        << c.result << " " << static_cast<int>(c.node);
  }
  EXPECT_EQ(UsbDeviceNode(1, 4), "/dev/bus/usb/001/004");
  EXPECT_EQ(AccessOfUsbNode("/nonexistent/bus/usb/001/004"), UsbNodeAccess::Missing);
  const fs::path node = fs::temp_directory_path() / ("quarn-usb-node-" + std::to_string(getpid()));
  std::ofstream(node) << "";
  EXPECT_EQ(AccessOfUsbNode(node.string()), UsbNodeAccess::Usable);
  fs::remove(node);
}

TEST(FtdiPortTest, LibFtdiWithoutTheDeviceFailsCleanly) {
  const std::unique_ptr<FtdiPort> port = MakeLibFtdiPort();
  if (port == nullptr) GTEST_SKIP() << "built without libftdi";
  // No such node: not found, and libusb is not asked to open anything.
  FtdiUsbLocation nowhere;
  nowhere.bus = 255;
  nowhere.address = 255;
  EXPECT_EQ(port->Open(nowhere), OpenStatus::NotFound);
  EXPECT_FALSE(port->LastError().empty());
  std::uint8_t byte = kIdlePins;
  EXPECT_EQ(port->Write(&byte, 1), -1);
  EXPECT_EQ(port->Read(&byte, 1), -1);
  EXPECT_EQ(port->LastFault(), LineFault::Failed);
  EXPECT_FALSE(port->EnterSyncBitbang(kBitbangOutputs));
  port->Close();
  FtdiUsbLocation channelE = nowhere;
  channelE.channel = 4;
  EXPECT_EQ(port->Open(channelE), OpenStatus::Failed);
}

}  // namespace
}  // namespace quarn
