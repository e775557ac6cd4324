#include <gtest/gtest.h>

#include <filesystem>

#include "device/adapters/adapter.h"
#include "device/port_choosing_link.h"
#include "tests/device/adapters/fake_sysfs.h"
#include "tests/device/port_choosing_fixture.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// The ports as the kernel shows them in a sysfs tree under a temporary
// root, looked up by the locators the program uses: COM1 a PC's UART, COM2
// an FT232R adapter, COM3 an FT230X adapter (too few bit-bang pins). The
// FT232R's tty leaves the tree while its chip is held, and comes back when
// the test says so, at the chip's address of the moment.
class PortChoosingSysfsTest : public PortChoosingFixture, protected FakeSysfs {
 protected:
  PortChoosingSysfsTest() : FakeSysfs("quarn-choosing-sysfs") {}

  void SetUp() override {
    const fs::path uart = root / "devices" / "platform" / "serial8250" / "serial8250.0";
    DriverLink(uart, "platform", "serial8250");
    TtyLinks("ttyS0", uart);
    UsbAdapter("ttyUSB1", "1-3", {"6015", "FT230X Basic UART", "1000", "FT0X230"}, "9");
    FtdiAdapter& ftdi = AddFtdi("COM2");
    const AdapterInfo shown = ftdi.chip.Adapter();
    UsbAdapter("ttyUSB0", "1-2", {shown.productId, shown.product, "0600", shown.serial},
               std::to_string(shown.deviceAddress));
    ShowTty(ftdi, true);

    const auto devicePath = [](const std::string& port) -> std::string {
      return port == "COM1" ? "/dev/ttyS0" : port == "COM2" ? "/dev/ttyUSB0" : "/dev/ttyUSB1";
    };
    Make(true, SysfsFtdiLookUp(devicePath, root.string()),
         SysfsFtdiLocator(ttys, devicePath, root.string()));
  }
  void ShowTty(FtdiAdapter& adapter, bool shown) override {
    PortChoosingFixture::ShowTty(adapter, shown);
    const fs::path classLink = root / "class" / "tty" / "ttyUSB0";
    if (!fs::exists(ftdiPort)) return;  // still being built
    fs::remove(classLink);
    if (!shown) return;
    Write(ftdiPort.parent_path().parent_path() / "devnum",
          std::to_string(adapter.chip.Adapter().deviceAddress));
    fs::create_directory_symlink(ftdiPort / "tty" / "ttyUSB0", classLink);
  }

  struct Identity {
    std::string productId, product, bcdDevice, serial;
  };
  // An FTDI adapter on bus 1 with its tty on the first interface.
  void UsbAdapter(const std::string& tty, const std::string& name, const Identity& identity,
                  const std::string& devnum) {
    const fs::path usb = root / "devices" / "pci0000:00" / "usb1" / name;
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", identity.productId);
    Write(usb / "product", identity.product);
    Write(usb / "bcdDevice", identity.bcdDevice);
    Write(usb / "serial", identity.serial);
    Write(usb / "busnum", "1");
    Write(usb / "devnum", devnum);
    const fs::path interface = usb / (name + ":1.0");
    Write(interface / "bInterfaceNumber", "00");
    const fs::path port = interface / tty;
    DriverLink(port, "usb-serial", "ftdi_sio");
    TtyLinks(tty, port);
    if (tty == "ttyUSB0") ftdiPort = port;
  }

  fs::path ftdiPort;  // the FT232R's usb-serial port device
};

TEST_F(PortChoosingSysfsTest, WhatSysfsShowsChoosesTheWayOfEachPort) {
  FtdiAdapter& ftdi = Ftdi(0);
  // Another program holds the FT232R's tty: it is busy, and not taken from
  // under that program line by line either.
  OpenStatus why = OpenStatus::Ok;
  const int held = ttys.Open("COM2", &why);
  ASSERT_GT(held, 0);
  EXPECT_EQ(link->Open(BoxPort{"COM2"}), OpenStatus::Busy);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(ftdi.chip.Transfers(), 0u);
  ttys.Close(held);

  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  ExpectOpenedAndRead("COM1", LinkWay::Lines);
  EXPECT_NE(link->WhyNotBitbang().find("serial8250"), std::string::npos) << link->WhyNotBitbang();
  ExpectOpenedAndRead("COM3", LinkWay::Lines);
  EXPECT_NE(link->WhyNotBitbang().find("FT230X"), std::string::npos) << link->WhyNotBitbang();
  // Its tty not yet back in sysfs.
  ASSERT_FALSE(fs::exists(root / "class" / "tty" / "ttyUSB0"));
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  ExpectOpenedAndRead("COM1", LinkWay::Lines);
  ShowTty(ftdi, true);
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
}

TEST_F(PortChoosingSysfsTest, AChipUnpluggedMidReadingIsReadInBitbangModeOnceItIsBack) {
  FtdiAdapter& ftdi = Ftdi(0);
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);
  const int firstAddress = ftdi.chip.Adapter().deviceAddress;

  ftdi.chip.UnplugAfterSteps(150);
  EXPECT_EQ(link->Read().status, ReadingStatus::Gone);
  EXPECT_EQ(Reopen("COM2"), OpenStatus::NotFound);
  EXPECT_FALSE(link->IsOpen());

  // Back at the next address, its tty with it.
  ftdi.chip.Plug();
  ShowTty(ftdi, true);
  ASSERT_NE(ftdi.chip.Adapter().deviceAddress, firstAddress);
  ASSERT_EQ(LookUpAdapter("/dev/ttyUSB0", root.string()).deviceAddress,
            ftdi.chip.Adapter().deviceAddress);
  link->Close();
  ExpectOpenedAndRead("COM2", LinkWay::Bitbang);

  // Pulled and back again, its tty not (yet) in sysfs: found by serial.
  ftdi.chip.Unplug();
  EXPECT_EQ(link->Read().status, ReadingStatus::Gone);
  EXPECT_EQ(Reopen("COM2"), OpenStatus::NotFound);
  ftdi.chip.Plug();
  EXPECT_EQ(Reopen("COM2"), OpenStatus::Ok);
  EXPECT_EQ(link->InUse(), LinkWay::Bitbang);
  EXPECT_TRUE(link->Read().Answered());
}

}  // namespace
}  // namespace quarn
