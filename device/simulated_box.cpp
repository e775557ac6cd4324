#include "simulated_box.h"

// STUB: to be implemented.
namespace quarn {
SimulatedBoxDriver::SimulatedBoxDriver(Signal) {}
SimulatedBoxDriver::Signal SimulatedBoxDriver::DemoSignal() { return [](int, std::uint32_t) { return 512; }; }
SimulatedBoxDriver::Signal SimulatedBoxDriver::ConstantSignal(const std::array<int, 6>& r) {
  return [r](int t, std::uint32_t) { return r[t - 2]; };
}
void SimulatedBoxDriver::SetSignal(Signal) {}
void SimulatedBoxDriver::SetConversionMs(std::uint32_t) {}
void SimulatedBoxDriver::SetMissing(const std::string&, bool) {}
int SimulatedBoxDriver::Open(const std::string&, OpenStatus* why) { *why = OpenStatus::Failed; return 0; }
bool SimulatedBoxDriver::Configure(int, const LineSettings&) { return false; }
bool SimulatedBoxDriver::SetTimeouts(int) { return false; }
void SimulatedBoxDriver::Close(int) {}
bool SimulatedBoxDriver::SetRts(int, bool) { return false; }
bool SimulatedBoxDriver::SetDtr(int, bool) { return false; }
bool SimulatedBoxDriver::SetBreak(int, bool) { return false; }
bool SimulatedBoxDriver::ModemStatus(int, unsigned*) { return false; }
std::optional<std::array<int, 6>> ParseSimulatedReadings(const std::string&, std::string*) { return std::nullopt; }
}  // namespace quarn
