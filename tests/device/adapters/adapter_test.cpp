#include "device/adapters/adapter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "device/clock.h"
#include "device/serial/port.h"
#include "device/simulation/simulated_box.h"
#include "tests/device/adapters/fake_sysfs.h"
#include "tests/support/fake_clock.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out for one adapter kind, made under a
// temporary root: the tty's class link, its device with a driver link, and
// for USB the interface with its endpoints and the device with its identity.
struct Fixture {
  const char* name;
  const char* tty;
  const char* driver;
  const char* vendor;  // nullptr: no USB device above
  const char* productId;
  const char* product;
  const char* statusInterval;  // the interrupt-in endpoint's "interval"; nullptr: none
  AdapterKind kind;
  std::uint32_t intervalUs;
  std::uint32_t settleUs;
};

const Fixture kFixtures[] = {
    {"ftdi_sio", "ttyUSB0", "ftdi_sio", "0403", "6001", "FT232R USB UART", nullptr,
     AdapterKind::LiveStatus, 0, 0},
    {"cp210x", "ttyUSB1", "cp210x", "10c4", "ea60", "CP2102 USB to UART Bridge Controller", nullptr,
     AdapterKind::LiveStatus, 0, 0},
    {"ch341-uart", "ttyUSB2", "ch341-uart", "1a86", "7523", "USB Serial", "1ms",
     AdapterKind::CachedStatus, 1000, 3000},
    {"pl2303", "ttyUSB3", "pl2303", "067b", "2303", "USB-Serial Controller", "125us",
     AdapterKind::CachedStatus, 125, 1250},
    {"cdc_acm", "ttyACM0", "cdc_acm", "2341", "0043", "Arduino Uno", "16ms", AdapterKind::NoCts,
     16000, 0},
    {"serial8250", "ttyS0", "serial8250", nullptr, nullptr, nullptr, nullptr, AdapterKind::Uart, 0,
     0},
    {"unknown", "ttyUSB4", "mystery_uart", "dead", "beef", "Gadget", "2ms", AdapterKind::Unknown,
     2000, 0},
};

class AdapterLookupTest : public ::testing::Test, protected FakeSysfs {
 protected:
  AdapterLookupTest() : FakeSysfs("quarn-sysfs") {}

  void Build(const Fixture& f) {
    if (f.vendor == nullptr) {
      // A PC port as kernels from 6.5 show it: the serial core's port and
      // ctrl devices between the tty and the platform device.
      const fs::path platform = root / "devices" / "platform" / "serial8250";
      const fs::path ctrl = platform / "serial8250:0";
      const fs::path port = ctrl / "serial8250:0.0";
      DriverLink(platform, "platform", f.driver);
      DriverLink(ctrl, "serial-base", "ctrl");
      DriverLink(port, "serial-base", "port");
      TtyLinks(f.tty, port);
      return;
    }
    const fs::path usb = root / "devices" / "pci0000:00" / "usb1" / (std::string("1-") + f.tty);
    Write(usb / "idVendor", f.vendor);
    Write(usb / "idProduct", f.productId);
    Write(usb / "product", f.product);
    const fs::path interface = usb / (std::string("1-") + f.tty + ":1.0");
    Write(interface / "ep_02" / "type", "Bulk");
    Write(interface / "ep_02" / "direction", "out");
    Write(interface / "ep_02" / "interval", "0ms");
    if (f.statusInterval != nullptr) {
      Write(interface / "ep_81" / "type", "Interrupt");
      Write(interface / "ep_81" / "direction", "in");
      Write(interface / "ep_81" / "interval", f.statusInterval);
    }
    if (std::string(f.driver) == "cdc_acm") {
      // CDC-ACM's tty hangs straight off the interface.
      DriverLink(interface, "usb", f.driver);
      TtyLinks(f.tty, interface);
    } else {
      DriverLink(interface, "usb", f.driver);
      const fs::path port = interface / f.tty;
      DriverLink(port, "usb-serial", f.driver);
      TtyLinks(f.tty, port);
    }
  }
};

TEST_F(AdapterLookupTest, EachAdapterKindIsKnownByItsDriverAndEndpoint) {
  for (const Fixture& f : kFixtures) Build(f);
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const AdapterInfo info = LookUpAdapter(std::string("/dev/") + f.tty, root.string());
    EXPECT_EQ(info.kind, f.kind);
    EXPECT_EQ(info.driver, f.driver);
    EXPECT_EQ(info.device, std::string("/dev/") + f.tty);
    EXPECT_EQ(info.vendorId, f.vendor ? f.vendor : "");
    EXPECT_EQ(info.productId, f.productId ? f.productId : "");
    EXPECT_EQ(info.product, f.product ? f.product : "");
    EXPECT_EQ(info.statusIntervalUs, f.intervalUs);
    EXPECT_EQ(DefaultSettleUs(info), f.settleUs);
  }
}

TEST_F(AdapterLookupTest, ByIdLinksAreFollowedToTheTty) {
  Build(kFixtures[2]);  // ch341-uart on ttyUSB2
  const fs::path dev = root / "dev";
  fs::create_directories(dev / "serial" / "by-id");
  Write(dev / "ttyUSB2", "");
  const fs::path link = dev / "serial" / "by-id" / "usb-1a86_USB_Serial-if00-port0";
  fs::create_symlink("../../ttyUSB2", link);

  const AdapterInfo info = LookUpAdapter(link.string(), root.string());
  EXPECT_EQ(info.device, (dev / "ttyUSB2").string());
  EXPECT_EQ(info.driver, "ch341-uart");
  EXPECT_EQ(info.statusIntervalUs, 1000u);
}

TEST_F(AdapterLookupTest, WhatSysfsDoesNotKnowIsUnknownOrAPseudoTerminal) {
  EXPECT_EQ(LookUpAdapter("/dev/pts/3", root.string()).kind, AdapterKind::PseudoTerminal);
  const AdapterInfo missing = LookUpAdapter("/dev/ttyUSB9", root.string());
  EXPECT_EQ(missing.kind, AdapterKind::Unknown);
  EXPECT_EQ(missing.driver, "");
  // A tty without a device behind it (a virtual console).
  fs::create_directories(root / "class" / "tty" / "tty1");
  EXPECT_EQ(LookUpAdapter("/dev/tty1", root.string()).kind, AdapterKind::Unknown);
}

TEST(AdapterRuleTest, SettleIsTwiceTheReportIntervalPlusOneMsWhereTheStatusIsCached) {
  const struct {
    AdapterKind kind;
    std::uint32_t intervalUs;
    std::uint32_t settleUs;
  } cases[] = {
      {AdapterKind::CachedStatus, 1000, 3000},
      {AdapterKind::CachedStatus, 125, 1250},
      {AdapterKind::CachedStatus, 0, 3000},  // endpoint not found: 1 ms assumed
      {AdapterKind::CachedStatus, 255000, kMaxSettleUs},
      {AdapterKind::Simulated, 1000, 3000},
      {AdapterKind::Simulated, 0, 0},
      {AdapterKind::LiveStatus, 1000, 0},
      {AdapterKind::Uart, 0, 0},
      {AdapterKind::NoCts, 16000, 0},
      {AdapterKind::PseudoTerminal, 0, 0},
      {AdapterKind::Unknown, 1000, 0},
  };
  for (const auto& c : cases) {
    AdapterInfo info;
    info.kind = c.kind;
    info.statusIntervalUs = c.intervalUs;
    EXPECT_EQ(DefaultSettleUs(info), c.settleUs) << static_cast<int>(c.kind) << " " << c.intervalUs;
  }
}

TEST(AdapterRuleTest, EndpointIntervalText) {
  EXPECT_EQ(ParseEndpointInterval("1ms"), 1000u);
  EXPECT_EQ(ParseEndpointInterval("125us"), 125u);
  EXPECT_EQ(ParseEndpointInterval("16ms"), 16000u);
  EXPECT_EQ(ParseEndpointInterval(""), 0u);
  EXPECT_EQ(ParseEndpointInterval("ms"), 0u);
  EXPECT_EQ(ParseEndpointInterval("3 parsecs"), 0u);
  EXPECT_EQ(ParseEndpointInterval("99999999999ms"), 0u);
}

// The simulated box with a break that the driver refuses or that fails
// because the adapter is gone.
class BreakRefusingBox final : public ForwardingLineDriver {
 public:
  explicit BreakRefusingBox(LineFault fault) : ForwardingLineDriver(box_), fault_(fault) {}
  bool SetBreak(int, bool) override { return false; }
  LineFault LastFault() const override { return fault_; }
  int Closes() const { return closes_; }
  void Close(int handle) override {
    ++closes_;
    ForwardingLineDriver::Close(handle);
  }

 private:
  SimulatedBoxDriver box_{SimulatedBoxDriver::ConstantSignal({1, 2, 3, 4, 5, 6})};
  LineFault fault_;
  int closes_ = 0;
};

TEST(CarryGuardTest, PortsThatCannotCarryTheBoxDoNotOpen) {
  FakeClock clock{0, 1};
  const ScopedClock clockInUse(&clock);
  SimulatedBoxDriver box(SimulatedBoxDriver::ConstantSignal({1, 2, 3, 4, 5, 6}));
  CarryGuard guard(box);
  guard.RefuseNoCts("COM3");
  Port port(guard);

  EXPECT_EQ(port.Open(BoxPort{"COM3"}), OpenStatus::NoCts);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Open(BoxPort{"COM2"}), OpenStatus::Ok);

  const struct {
    LineFault fault;
    OpenStatus status;
  } breaks[] = {
      {LineFault::NoModemLines, OpenStatus::NoBreak},
      {LineFault::Failed, OpenStatus::NoBreak},
      {LineFault::Gone, OpenStatus::NotFound},
  };
  for (const auto& b : breaks) {
    BreakRefusingBox refusing(b.fault);
    CarryGuard breakGuard(refusing);
    Port inner(breakGuard);
    EXPECT_EQ(inner.Open(BoxPort{"COM1"}), b.status);
    EXPECT_FALSE(inner.IsOpen());
    EXPECT_EQ(refusing.Closes(), 1);  // the device is not left open
  }
}

}  // namespace
}  // namespace quarn
