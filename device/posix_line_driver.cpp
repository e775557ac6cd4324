#include "posix_line_driver.h"

// STUB: to be implemented.
namespace quarn {
PosixLineDriver::PosixLineDriver() = default;
PosixLineDriver::~PosixLineDriver() = default;
void PosixLineDriver::MapPort(const std::string& p, const std::string& d) { paths_[p] = d; }
std::string PosixLineDriver::DevicePath(const std::string& p) const { auto it = paths_.find(p); return it == paths_.end() ? std::string() : it->second; }
int PosixLineDriver::Open(const std::string&, OpenStatus* why) { *why = OpenStatus::Failed; return 0; }
bool PosixLineDriver::Configure(int, const LineSettings&) { return false; }
bool PosixLineDriver::SetTimeouts(int) { return false; }
void PosixLineDriver::Close(int) {}
bool PosixLineDriver::SetRts(int, bool) { return false; }
bool PosixLineDriver::SetDtr(int, bool) { return false; }
bool PosixLineDriver::SetBreak(int, bool) { return false; }
bool PosixLineDriver::ModemStatus(int, unsigned*) { return false; }
bool ParsePortMapping(const std::string&, std::string*, std::string*, std::string* error) { *error = "not implemented"; return false; }
}  // namespace quarn
