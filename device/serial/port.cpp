#include "device/serial/port.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "device/clock.h"
#include "device/whole_number.h"

namespace quarn {

namespace {

// The pause after the break is set, so the box can power up.
constexpr std::uint32_t kPowerUpMs = 100;

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// The device name ends at the colon, so "COM14:9600,N,8,1" names COM14 (a
// system port on Windows); without a colon it is the first four characters.
std::size_t DeviceNameLength(const std::string& settingsText) {
  const std::size_t colon = settingsText.find(':');
  return colon != std::string::npos ? colon : std::min<std::size_t>(settingsText.size(), 4);
}

}  // namespace

std::string DeviceName(const std::string& settingsText) {
  return settingsText.substr(0, DeviceNameLength(settingsText));
}

LineSettings ParseLineSettings(const std::string& settingsText) {
  LineSettings settings;
  std::string rest = settingsText.substr(DeviceNameLength(settingsText));
  if (!rest.empty() && rest.front() == ':') rest.erase(0, 1);
  if (rest.empty()) return settings;

  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = rest.find(',', start);
    fields.push_back(Trim(rest.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  fields.resize(4);

  if (const auto baud = ParseWholeNumber<int>(fields[0]); baud && *baud > 0) settings.baud = *baud;
  if (fields[1].size() == 1) {
    const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[1][0])));
    if (p == 'N' || p == 'E' || p == 'O' || p == 'M' || p == 'S') settings.parity = p;
  }
  if (const auto bits = ParseWholeNumber<int>(fields[2]); bits && *bits >= 5 && *bits <= 8) {
    settings.dataBits = *bits;
  }
  if (const auto stop = ParseWholeNumber<int>(fields[3]); stop && (*stop == 1 || *stop == 2)) {
    settings.stopBits = *stop;
  }
  return settings;
}

OpenStatus Port::Open(const std::string& settingsText, std::uint32_t settleUs) {
  Close();
  fault_ = LineFault::None;
  tally_ = StatusTally{};
  OpenStatus why = OpenStatus::Failed;
  const int handle = driver_.Open(DeviceName(settingsText), &why);
  if (handle <= 0) {
    lastOpenStatus_ = why == OpenStatus::Ok ? OpenStatus::Failed : why;
    return lastOpenStatus_;
  }
  handle_ = handle;
  settleUs_ = settleUs;
  linesMoved_ = false;

  if (!driver_.Configure(handle_, ParseLineSettings(settingsText)) ||
      !driver_.SetTimeouts(handle_)) {
    lastOpenStatus_ = OpenStatus::SettingsRefused;
    return lastOpenStatus_;
  }
  // The box draws its power from the break; give it time to come up.
  SetBreak(true);
  DelayMs(kPowerUpMs);
  SetDtr(false);
  SetRts(false);
  lastOpenStatus_ = OpenStatus::Ok;
  return lastOpenStatus_;
}

void Port::Close() {
  if (handle_ != 0) driver_.Close(handle_);
  handle_ = 0;
  settleUs_ = 0;
}

bool Port::Noted(bool ok) {
  if (!ok && handle_ != 0 && fault_ == LineFault::None) fault_ = driver_.LastFault();
  return ok;
}

void Port::SetRts(bool on) {
  linesMoved_ = true;
  Noted(driver_.SetRts(handle_, on));
}

void Port::SetDtr(bool on) {
  linesMoved_ = true;
  Noted(driver_.SetDtr(handle_, on));
}

void Port::SetBreak(bool on) {
  linesMoved_ = true;
  Noted(driver_.SetBreak(handle_, on));
}

bool Port::QueryStatus(unsigned* bits) {
  ++tally_.reads;
  if (linesMoved_) {
    linesMoved_ = false;
    DelayUs(settleUs_);
  }
  if (Noted(driver_.ModemStatus(handle_, bits))) return true;
  ++tally_.unreadable;
  return false;
}

int Port::ReadCts() {
  unsigned bits = 0;
  if (!QueryStatus(&bits)) return 0;
  return (bits & kStatusCts) != 0 ? 1 : 0;
}

int Port::ReadDsr() {
  // Unreadable status counts as ready, so a cycle without a port does not
  // wait for a signal that cannot come.
  unsigned bits = 0;
  if (!QueryStatus(&bits)) return 1;
  if ((bits & kStatusDsr) == 0) return 0;
  ++tally_.ready;
  return 1;
}

StatusTally Port::TakeStatusTally() {
  const StatusTally tally = tally_;
  tally_ = StatusTally{};
  return tally;
}

void Port::StartStopwatch() {
  stopwatchStart_ = TimeGetTime();
}

std::uint32_t Port::StopwatchMs() const {
  return static_cast<std::uint32_t>(TimeGetTime() - stopwatchStart_);
}

}  // namespace quarn
