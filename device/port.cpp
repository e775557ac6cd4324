#include "port.h"

// STUB: to be implemented.
namespace quarn {
namespace {
LineDriver* g_driver = nullptr;
}
void SetLineDriver(LineDriver* driver) { g_driver = driver; }
LineDriver* CurrentLineDriver() { return g_driver; }
LineSettings ParseLineSettings(const std::string&) { return {}; }
int OpenPort(const std::string&) { return 0; }
void ClosePort() {}
bool PortIsOpen() { return false; }
int PortHandle() { return 0; }
OpenStatus LastOpenStatus() { return OpenStatus::Failed; }
void SetRts(bool) {}
void SetDtr(bool) {}
void SetBreak(bool) {}
int ReadCts() { return 0; }
int ReadDsr() { return 1; }
void DelayMs(std::uint32_t) {}
void StartStopwatch() {}
std::uint32_t StopwatchMs() { return 0; }
}  // namespace quarn
