#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/ftdi/ftdi_port.h"
#include "device/ftdi/ftdi_sync_link.h"
#include "device/port_choosing_link.h"
#include "device/serial/line_link.h"
#include "device/simulation/simulated_box.h"
#include "device/simulation/simulated_ftdi.h"
#include "tests/support/fake_clock.h"

namespace quarn {

// An FTDI adapter on one port: its chip, the box behind it, and whether the
// kernel shows the chip's tty. It shows none while the chip is held in
// bit-bang mode or unplugged, and a chip given back gets its tty again only
// when the test says so: udev takes its time.
struct FtdiAdapter {
  FtdiAdapter(std::string portName, const SimulatedFtdiOptions& options)
      : port(std::move(portName)), chip(box, options) {}

  std::string port;
  SimulatedBoxDriver box{SimulatedBoxDriver::ConstantSignal({})};
  SimulatedFtdiChip chip;
  bool ttyShown = true;
};

// The chips on the USB as libftdi reaches them: an open goes to the chip at
// the place asked for, and takes its tty away from the kernel.
class UsbBus final : public FtdiPort {
 public:
  std::vector<std::unique_ptr<FtdiAdapter>> adapters;
  std::function<void(FtdiAdapter&)> onTaken;
  // Refuses every open so, as libftdi does without access to the USB node.
  OpenStatus refusal = OpenStatus::Ok;

  bool Holds() const { return held_ != nullptr; }

  OpenStatus Open(const FtdiUsbLocation& where) override {
    if (refusal != OpenStatus::Ok) return refusal;
    for (const auto& adapter : adapters) {
      const OpenStatus status = adapter->chip.Open(where);
      if (status == OpenStatus::NotFound) continue;
      if (status == OpenStatus::Ok) {
        held_ = adapter.get();
        onTaken(*adapter);
      }
      return status;
    }
    return OpenStatus::NotFound;
  }
  bool EnterSyncBitbang(std::uint8_t outputs) override {
    return held_ != nullptr && held_->chip.EnterSyncBitbang(outputs);
  }
  bool SetBaudRate(int baud) override { return held_ != nullptr && held_->chip.SetBaudRate(baud); }
  bool SetLatencyTimer(int ms) override {
    return held_ != nullptr && held_->chip.SetLatencyTimer(ms);
  }
  bool Flush() override { return held_ != nullptr && held_->chip.Flush(); }
  int Write(const std::uint8_t* data, int size) override {
    return held_ != nullptr ? held_->chip.Write(data, size) : -1;
  }
  int Read(std::uint8_t* data, int size) override {
    return held_ != nullptr ? held_->chip.Read(data, size) : -1;
  }
  void Close() override {
    if (held_ != nullptr) held_->chip.Close();
    held_ = nullptr;
  }
  LineFault LastFault() const override {
    return held_ != nullptr ? held_->chip.LastFault() : LineFault::Failed;
  }
  std::string LastError() const override { return held_ != nullptr ? held_->chip.LastError() : ""; }

 private:
  FtdiAdapter* held_ = nullptr;
};

// A machine with serial ports, some of them FTDI adapters, read through a
// PortChoosingLink. The ttys are a simulated box on every port, standing for
// the box read line by line; it reads other values than the boxes behind the
// chips, so that every reading tells which way it came.
class PortChoosingFixture : public ::testing::Test {
 protected:
  using Values = std::array<int, 6>;

  PortChoosingFixture() {
    bus.onTaken = [this](FtdiAdapter& adapter) { ShowTty(adapter, false); };
  }

  FtdiAdapter& AddFtdi(const std::string& port, SimulatedFtdiOptions options = {}) {
    bus.adapters.push_back(std::make_unique<FtdiAdapter>(port, options));
    FtdiAdapter& adapter = *bus.adapters.back();
    ShowTty(adapter, true);
    return adapter;
  }
  FtdiAdapter& Ftdi(std::size_t index) { return *bus.adapters.at(index); }

  // lookUp: what the chooser is told of each port; locate: the bit-bang
  // link's own locator.
  void Make(bool bitbangWanted, FtdiSyncLink::Locator lookUp, FtdiSyncLink::Locator locate) {
    link = std::make_unique<PortChoosingLink>(
        std::make_unique<LineLink>(ttys), std::make_unique<FtdiSyncLink>(&bus, std::move(locate)),
        std::move(lookUp), bitbangWanted);
  }

  // The adapter's tty appears or goes; sysfs trees follow it.
  virtual void ShowTty(FtdiAdapter& adapter, bool shown) {
    adapter.ttyShown = shown;
    ttys.SetMissing(adapter.port, !shown);
  }

  // What every box reads from now on: `lines` on the ttys, `chips` behind
  // each chip.
  void SetValues(const Values& lines, const Values& chips) {
    ttys.SetSignal(SimulatedBoxDriver::ConstantSignal(lines));
    for (const auto& adapter : bus.adapters) {
      adapter->box.SetSignal(SimulatedBoxDriver::ConstantSignal(chips));
    }
  }

  // Opens the port as the window's port buttons do, expects it read the
  // given way, with exactly the values of that way, and only that way's
  // device held.
  void ExpectOpenedAndRead(const std::string& port, LinkWay way) {
    SCOPED_TRACE(port);
    constexpr Values kLines{11, 22, 33, 44, 55, 66};
    const Values chips{++round_, 1023, 0, 512, 700, 3};
    SetValues(kLines, chips);
    ASSERT_EQ(link->Open(BoxPort{port}), OpenStatus::Ok);
    link->PutLinesAtRest();
    EXPECT_EQ(link->InUse(), way);
    EXPECT_TRUE(link->IsOpen());
    EXPECT_EQ(link->Lines().IsOpen(), way == LinkWay::Lines);
    EXPECT_EQ(bus.Holds(), way == LinkWay::Bitbang);
    if (way == LinkWay::Bitbang) {
      EXPECT_EQ(link->WhyNotBitbang(), "");
    }
    for (int i = 0; i < 2; ++i) {
      const BoxReading reading = link->Read();
      ASSERT_EQ(reading.status, ReadingStatus::Answered);
      EXPECT_EQ(reading.values, Sample{way == LinkWay::Lines ? kLines : chips});
    }
  }

  // As the window's reader does with a device that went away: closes, then
  // tries the same port again.
  OpenStatus Reopen(const std::string& port) {
    link->Close();
    return link->Open(BoxPort{port});
  }

  FakeUsClock clock{7000000000, 1};
  ScopedClock scopedClock{&clock};
  SimulatedBoxDriver ttys{SimulatedBoxDriver::ConstantSignal({})};
  UsbBus bus;
  std::unique_ptr<PortChoosingLink> link;

 private:
  int round_ = 100;
};

}  // namespace quarn
