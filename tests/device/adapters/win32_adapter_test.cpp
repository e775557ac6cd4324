#include "device/adapters/win32_adapter.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(Win32AdapterTest, TheDriverServiceTellsTheKindOfAdapter) {
  const struct {
    const char* service;
    AdapterKind kind;
  } cases[] = {
      {"FTDIBUS", AdapterKind::LiveStatus},
      {"silabser", AdapterKind::LiveStatus},
      {"CH341SER_A64", AdapterKind::CachedStatus},
      {"CH341SER", AdapterKind::CachedStatus},
      {"Ser2pl64", AdapterKind::CachedStatus},
      {"Ser2pl", AdapterKind::CachedStatus},
      {"usbser", AdapterKind::NoCts},
      {"Serial", AdapterKind::Uart},
      {"", AdapterKind::Unknown},
      {"mystery", AdapterKind::Unknown},
      {"Serial2", AdapterKind::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfWindowsService(c.service), c.kind) << c.service;
  // Cached adapters get their settle time, the others none.
  AdapterInfo adapter;
  adapter.kind = KindOfWindowsService("CH341SER_A64");
  EXPECT_EQ(DefaultSettleUs(adapter), 3000u);
  adapter.kind = KindOfWindowsService("FTDIBUS");
  EXPECT_EQ(DefaultSettleUs(adapter), 0u);
}

TEST(Win32AdapterTest, UsbIdsComeFromTheHardwareId) {
  const struct {
    const char* id;
    bool found;
    const char* vendor;
    const char* product;
  } cases[] = {
      {"USB\\VID_1A86&PID_7523&REV_0264", true, "1a86", "7523"},
      {"FTDIBUS\\COMPORT&VID_0403&PID_6001", true, "0403", "6001"},
      {"usb\\vid_067b&pid_2303", true, "067b", "2303"},
      {"ACPI\\PNP0501", false, "", ""},
      {"USB\\VID_12&PID_7523", false, "", ""},
      {"USB\\VID_1A86", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string vendor, product;
    EXPECT_EQ(UsbIdsOfHardwareId(c.id, &vendor, &product), c.found) << c.id;
    EXPECT_EQ(vendor, c.vendor) << c.id;
    EXPECT_EQ(product, c.product) << c.id;
  }
}

TEST(Win32AdapterTest, APortNoDeviceHasIsUnknown) {
  const AdapterInfo info = LookUpComPortAdapter("\\\\.\\COM200");
  EXPECT_EQ(info.kind, AdapterKind::Unknown);
  EXPECT_EQ(info.driver, "");
  EXPECT_EQ(info.device, "\\\\.\\COM200");
}

}  // namespace
}  // namespace quarn
