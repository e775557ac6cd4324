// FtdiPort over libftdi1 (built only where pkg-config finds it).
#include <ftdi.h>
#include <libusb.h>

#include "device/clock.h"
#include "device/ftdi/ftdi_port.h"

namespace quarn {

namespace {

// A transfer that takes longer than this has failed; the link gives up on a
// chip that returns nothing for about as long.
constexpr int kUsbTimeoutMs = 500;
// After a failed transfer: how long to keep asking whether the device is
// still there (the kernel notices an unplug a little after the transfers
// fail), and how long each ask may take.
constexpr std::uint32_t kVanishLookMs = 250;
constexpr int kVanishAskMs = 50;
// libftdi's vendor request that reads the modem status: a harmless ask.
constexpr std::uint8_t kPollModemStatus = 0x05;

class LibFtdiPort final : public FtdiPort {
 public:
  LibFtdiPort() = default;
  ~LibFtdiPort() override {
    Close();
    if (ctx_ != nullptr) ftdi_free(ctx_);
  }
  LibFtdiPort(const LibFtdiPort&) = delete;
  LibFtdiPort& operator=(const LibFtdiPort&) = delete;

  OpenStatus Open(const FtdiUsbLocation& where) override {
    Close();
    if (ctx_ == nullptr) ctx_ = ftdi_new();
    if (ctx_ == nullptr) return Fail("libftdi could not start libusb", OpenStatus::Failed);
    // libusb gives the channel back to ftdi_sio when it is released.
    ctx_->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    ctx_->usb_read_timeout = kUsbTimeoutMs;
    ctx_->usb_write_timeout = kUsbTimeoutMs;
    if (where.channel < 0 || where.channel > 3 ||
        ftdi_set_interface(ctx_, static_cast<ftdi_interface>(INTERFACE_A + where.channel)) < 0) {
      return Fail("the chip has no such channel", OpenStatus::Failed);
    }

    int result = 0;
    UsbNodeAccess node = UsbNodeAccess::Unknown;
    if (where.bus > 0 && where.address > 0) {
      node_ = UsbDeviceNode(where.bus, where.address);
      node = AccessOfUsbNode(node_);
      if (node != UsbNodeAccess::Usable) {
        const std::string why =
            node == UsbNodeAccess::Missing ? "there is no " + node_ : "no access to " + node_;
        return Fail(why.c_str(), OpenStatusOfLibFtdi(-4, node));
      }
      result = ftdi_usb_open_bus_addr(ctx_, static_cast<std::uint8_t>(where.bus),
                                      static_cast<std::uint8_t>(where.address));
      // -3 is both "not found" and "configuration in use": a node left
      // behind by a device that is gone is the first.
      if (result == -3 && !Listed(where.bus, where.address)) node = UsbNodeAccess::Stale;
    } else {
      node_.clear();
      result = ftdi_usb_open_desc(ctx_, where.vendorId, where.productId, nullptr,
                                  where.serial.empty() ? nullptr : where.serial.c_str());
    }
    const OpenStatus status = OpenStatusOfLibFtdi(result, node);
    if (status != OpenStatus::Ok) return Fail(ftdi_get_error_string(ctx_), status);
    open_ = true;
    return OpenStatus::Ok;
  }

  bool EnterSyncBitbang(std::uint8_t outputs) override {
    return Done(open_ ? ftdi_set_bitmode(ctx_, outputs, BITMODE_SYNCBB) : -1);
  }
  bool SetBaudRate(int baud) override { return Done(open_ ? ftdi_set_baudrate(ctx_, baud) : -1); }
  bool SetLatencyTimer(int ms) override {
    return Done(open_ ? ftdi_set_latency_timer(ctx_, static_cast<unsigned char>(ms)) : -1);
  }
  bool Flush() override { return Done(open_ ? ftdi_tcioflush(ctx_) : -1); }

  int Write(const std::uint8_t* data, int size) override {
    const int written = open_ ? ftdi_write_data(ctx_, data, size) : -1;
    return Done(written) ? written : -1;
  }
  int Read(std::uint8_t* data, int size) override {
    const int read = open_ ? ftdi_read_data(ctx_, data, size) : -1;
    if (read == LIBUSB_ERROR_NO_DEVICE) {
      fault_ = LineFault::Gone;
      error_ = "the device is gone";
      return -1;
    }
    return Done(read) ? read : -1;
  }

  void Close() override {
    if (!open_) return;
    open_ = false;
    // Back to the UART, then to ftdi_sio; neither matters on a device that
    // is gone.
    ftdi_set_bitmode(ctx_, 0, BITMODE_RESET);
    ftdi_usb_close(ctx_);
  }

  LineFault LastFault() const override { return fault_; }
  std::string LastError() const override { return error_; }

 private:
  OpenStatus Fail(const char* why, OpenStatus status) {
    error_ = why != nullptr ? why : "";
    fault_ = LineFault::Failed;
    // The next open starts libusb afresh: its list of devices follows the
    // system's hot-plug events, which not every system delivers (a container
    // without udev), and a re-plugged adapter at its new address would never
    // be found.
    if (ctx_ != nullptr) ftdi_free(ctx_);
    ctx_ = nullptr;
    return status;
  }

  // Whether libusb knows a device at that place on the bus.
  bool Listed(int bus, int address) const {
    libusb_device** devices = nullptr;
    if (libusb_get_device_list(ctx_->usb_ctx, &devices) < 0) return true;  // cannot tell
    bool found = false;
    for (libusb_device** d = devices; *d != nullptr && !found; ++d) {
      found = libusb_get_bus_number(*d) == bus && libusb_get_device_address(*d) == address;
    }
    libusb_free_device_list(devices, 1);
    return found;
  }

  // Passes a libftdi result through as success or failure, telling an
  // unplugged device from other failures.
  bool Done(int result) {
    if (result >= 0) return true;
    error_ = open_ ? ftdi_get_error_string(ctx_) : "the device is not open";
    fault_ = open_ && Vanished() ? LineFault::Gone : LineFault::Failed;
    return false;
  }

  // libftdi folds every transfer error into one code (and libusb answers
  // the configuration from sysfs, which outlives the device a while): a
  // transfer of libusb's own tells an unplugged device by its status. While
  // the kernel has not yet noticed the unplug the ask fails some other way,
  // so it is asked again for a short, bounded while; a node that is gone
  // settles it as well.
  bool Vanished() const {
    const std::uint32_t start = TimeGetTime();
    for (;;) {
      unsigned char status[2] = {};
      // libusb's request-type parts are three enums of their own.
      constexpr auto kRequestType =
          static_cast<std::uint8_t>(static_cast<unsigned>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                    static_cast<unsigned>(LIBUSB_RECIPIENT_DEVICE) |
                                    static_cast<unsigned>(LIBUSB_ENDPOINT_IN));
      const int asked = libusb_control_transfer(ctx_->usb_dev, kRequestType, kPollModemStatus, 0,
                                                static_cast<std::uint16_t>(ctx_->index), status,
                                                sizeof status, kVanishAskMs);
      if (asked == LIBUSB_ERROR_NO_DEVICE) return true;
      if (!node_.empty() && AccessOfUsbNode(node_) == UsbNodeAccess::Missing) return true;
      if (asked >= 0 || TimeGetTime() - start >= kVanishLookMs) return false;
      DelayMs(10);
    }
  }

  ftdi_context* ctx_ = nullptr;
  bool open_ = false;
  std::string node_;
  LineFault fault_ = LineFault::None;
  std::string error_;
};

}  // namespace

std::unique_ptr<FtdiPort> MakeLibFtdiPort() {
  return std::make_unique<LibFtdiPort>();
}

bool HaveLibFtdi() {
  return true;
}

}  // namespace quarn
