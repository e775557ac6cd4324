#include "device/adapters/adapter.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "device/whole_number.h"

namespace quarn {

namespace fs = std::filesystem;

namespace {

// The first line of a small sysfs file, or empty.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// The interval of the interface's interrupt-in endpoint, 0 if it has none.
std::uint32_t StatusIntervalUs(const fs::path& interface) {
  std::error_code ec;
  for (fs::directory_iterator it(interface, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path ep = it->path();
    if (ep.filename().string().rfind("ep_", 0) != 0) continue;
    if (FirstLine(ep / "type") != "Interrupt" || FirstLine(ep / "direction") != "in") continue;
    return ParseEndpointInterval(FirstLine(ep / "interval"));
  }
  return 0;
}

// A sysfs number written in decimal ("busnum") or hexadecimal ("bcdDevice").
unsigned NumberIn(const fs::path& path, int base) {
  const std::string text = FirstLine(path);
  unsigned value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && ptr != text.data() ? value : 0;
}

std::string DriverOf(const fs::path& device) {
  std::error_code ec;
  const fs::path driver = fs::read_symlink(device / "driver", ec);
  return ec ? std::string() : driver.filename().string();
}

}  // namespace

AdapterKind KindOfDriver(const std::string& driver) {
  if (driver == "ftdi_sio" || driver == "cp210x") return AdapterKind::LiveStatus;
  if (driver == "ch341-uart" || driver == "ch341" || driver == "pl2303") {
    return AdapterKind::CachedStatus;
  }
  if (driver == "cdc_acm") return AdapterKind::NoCts;
  // PC ports appear as the platform driver or, found through ACPI/PnP or on a
  // PCI card, as the 8250 driver's "serial".
  if (driver == "serial8250" || driver == "serial") return AdapterKind::Uart;
  return AdapterKind::Unknown;
}

std::uint32_t DefaultSettleUs(const AdapterInfo& adapter) {
  const bool cached = adapter.kind == AdapterKind::CachedStatus ||
                      (adapter.kind == AdapterKind::Simulated && adapter.statusIntervalUs > 0);
  if (!cached) return 0;
  const std::uint32_t interval =
      adapter.statusIntervalUs > 0 ? adapter.statusIntervalUs : kAssumedStatusIntervalUs;
  const std::uint64_t settle = 2ull * interval + 1000;
  return settle > kMaxSettleUs ? kMaxSettleUs : static_cast<std::uint32_t>(settle);
}

std::uint32_t ParseEndpointInterval(const std::string& text) {
  const auto number = LeadingWholeNumber<std::uint32_t>(text);
  if (number.status != WholeNumber<std::uint32_t>::Status::Ok) return 0;
  const std::uint32_t value = number.value;
  const std::string_view unit = number.rest;
  if (unit == "us") return value;
  if (unit == "ms" && value <= 4000000) return value * 1000;
  return 0;
}

AdapterInfo LookUpAdapter(const std::string& devicePath, const std::string& sysfsRoot) {
  AdapterInfo info;
  std::error_code ec;
  fs::path device = fs::weakly_canonical(devicePath, ec);
  if (ec) device = devicePath;
  info.device = device.string();
  if (info.device.rfind("/dev/pts/", 0) == 0 || info.device == "/dev/ptmx") {
    info.kind = AdapterKind::PseudoTerminal;
    return info;
  }

  const fs::path root(sysfsRoot);
  const fs::path tty = root / "class" / "tty" / device.filename();
  fs::path port = fs::canonical(tty / "device", ec);
  if (ec) return info;  // not a tty the kernel knows, or one without hardware

  // Newer kernels put the serial core's own "port" and "ctrl" devices
  // between the tty and the UART's device; the UART's driver is above them.
  for (int level = 0; level < 3; ++level) {
    info.driver = DriverOf(port);
    if (info.driver != "port" && info.driver != "ctrl") break;
    port = port.parent_path();
  }
  info.kind = KindOfDriver(info.driver);

  // Up from the port: the USB interface holds the endpoints, the USB device
  // above it the identity. A UART has neither.
  const fs::path top = fs::weakly_canonical(root, ec);
  fs::path dir = port;
  for (int level = 0; level < 4 && dir.has_relative_path() && dir != top; ++level) {
    if (fs::exists(dir / "idVendor", ec)) {
      info.vendorId = FirstLine(dir / "idVendor");
      info.productId = FirstLine(dir / "idProduct");
      info.product = FirstLine(dir / "product");
      info.busNumber = static_cast<int>(NumberIn(dir / "busnum", 10));
      info.deviceAddress = static_cast<int>(NumberIn(dir / "devnum", 10));
      info.serial = FirstLine(dir / "serial");
      info.bcdDevice = NumberIn(dir / "bcdDevice", 16);
      break;
    }
    if (info.interfaceNumber < 0 && fs::exists(dir / "bInterfaceNumber", ec)) {
      info.interfaceNumber = static_cast<int>(NumberIn(dir / "bInterfaceNumber", 16));
    }
    if (info.statusIntervalUs == 0) info.statusIntervalUs = StatusIntervalUs(dir);
    dir = dir.parent_path();
  }
  return info;
}

AdapterInfo SimulatedAdapter(std::uint32_t cachedStatusUs) {
  AdapterInfo info;
  info.kind = AdapterKind::Simulated;
  info.statusIntervalUs = cachedStatusUs;
  return info;
}

int CarryGuard::Open(const std::string& deviceName, OpenStatus* why) {
  if (noCts_.contains(deviceName)) {
    *why = OpenStatus::NoCts;
    return 0;
  }
  const int handle = inner().Open(deviceName, why);
  if (handle <= 0) return handle;
  if (!inner().SetBreak(handle, true)) {
    const LineFault fault = inner().LastFault();
    inner().Close(handle);
    *why = fault == LineFault::Gone ? OpenStatus::NotFound : OpenStatus::NoBreak;
    return 0;
  }
  return handle;
}

}  // namespace quarn
