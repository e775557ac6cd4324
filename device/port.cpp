#include "device/port.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "device/clock.h"
#include "device/whole_number.h"

namespace quarn {

namespace {

LineDriver* g_driver = nullptr;
int g_portHandle = 0;
std::uint32_t g_stopwatchStart = 0;
OpenStatus g_lastOpenStatus = OpenStatus::Ok;
LineFault g_portFault = LineFault::None;
std::map<std::string, std::uint32_t> g_settleByPort;
std::uint32_t g_settleUs = 0;
bool g_linesMoved = false;  // a line changed since the last status read
StatusTally g_tally;

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Waits the settle time if a line changed since the last status read.
void SettleBeforeStatus() {
  if (!g_linesMoved) return;
  g_linesMoved = false;
  DelayUs(g_settleUs);
}

// Keeps the first failure of a line call on the held port.
bool Noted(bool ok) {
  if (!ok && g_portHandle != 0 && g_portFault == LineFault::None) {
    g_portFault = g_driver->LastFault();
  }
  return ok;
}

// The device name ends at the colon, so "COM14:9600,N,8,1" names COM14 (a
// system port on Windows); without a colon it is the first four characters.
std::size_t DeviceNameLength(const std::string& settingsText) {
  const std::size_t colon = settingsText.find(':');
  return colon != std::string::npos ? colon : std::min<std::size_t>(settingsText.size(), 4);
}

// One status query, counted in the tally; false when unreadable.
bool QueryStatus(unsigned* bits) {
  ++g_tally.reads;
  SettleBeforeStatus();
  if (g_driver != nullptr && Noted(g_driver->ModemStatus(g_portHandle, bits))) return true;
  ++g_tally.unreadable;
  return false;
}

}  // namespace

void SetLineDriver(LineDriver* driver) {
  g_driver = driver;
  g_portHandle = 0;
  g_portFault = LineFault::None;
  g_settleByPort.clear();
  g_settleUs = 0;
}

LineDriver* CurrentLineDriver() {
  return g_driver;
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

int OpenPort(const std::string& settingsText) {
  ClosePort();
  g_lastOpenStatus = OpenStatus::Ok;
  g_portFault = LineFault::None;
  if (g_driver == nullptr) {
    g_lastOpenStatus = OpenStatus::Failed;
    return 0;
  }

  OpenStatus why = OpenStatus::Failed;
  const int handle = g_driver->Open(settingsText.substr(0, DeviceNameLength(settingsText)), &why);
  if (handle <= 0) {
    g_lastOpenStatus = why == OpenStatus::Ok ? OpenStatus::Failed : why;
    return 0;
  }
  g_portHandle = handle;
  const auto settle = g_settleByPort.find(settingsText.substr(0, 4));
  g_settleUs = settle == g_settleByPort.end() ? 0 : settle->second;
  g_linesMoved = false;

  // A refused configuration keeps the port held, without the rest state:
  // the caller puts the lines at rest itself.
  if (!g_driver->Configure(g_portHandle, ParseLineSettings(settingsText))) return 0;
  if (!g_driver->SetTimeouts(g_portHandle)) return 0;

  // The box draws its power from the break; give it time to come up.
  SetBreak(true);
  DelayMs(100);
  SetDtr(false);
  SetRts(false);
  return g_portHandle;
}

void ClosePort() {
  if (g_portHandle != 0 && g_driver != nullptr) g_driver->Close(g_portHandle);
  g_portHandle = 0;
}

bool PortIsOpen() {
  return g_portHandle != 0;
}
int PortHandle() {
  return g_portHandle;
}
OpenStatus LastOpenStatus() {
  return g_lastOpenStatus;
}
LineFault PortFault() {
  return g_portFault;
}

void SetPortSettleUs(const std::string& portName, std::uint32_t us) {
  g_settleByPort[portName] = us;
}
std::uint32_t SettleUs() {
  return g_settleUs;
}

void SetRts(bool on) {
  g_linesMoved = true;
  if (g_driver != nullptr) Noted(g_driver->SetRts(g_portHandle, on));
}

void SetDtr(bool on) {
  g_linesMoved = true;
  if (g_driver != nullptr) Noted(g_driver->SetDtr(g_portHandle, on));
}

void SetBreak(bool on) {
  g_linesMoved = true;
  if (g_driver != nullptr) Noted(g_driver->SetBreak(g_portHandle, on));
}

int ReadCts() {
  unsigned bits = 0;
  if (!QueryStatus(&bits)) return 0;
  return (bits & kStatusCts) != 0 ? 1 : 0;
}

int ReadDsr() {
  // Unreadable status counts as ready, so a cycle without a port does not
  // busy-wait for a signal that cannot come.
  unsigned bits = 0;
  if (!QueryStatus(&bits)) return 1;
  if ((bits & kStatusDsr) == 0) return 0;
  ++g_tally.ready;
  return 1;
}

bool PortGone() {
  return g_portHandle != 0 && g_driver != nullptr && g_driver->Gone(g_portHandle);
}

StatusTally TakeStatusTally() {
  const StatusTally tally = g_tally;
  g_tally = StatusTally{};
  return tally;
}

void DelayMs(std::uint32_t ms) {
  const std::uint32_t start = TimeGetTime();
  while (static_cast<std::uint32_t>(TimeGetTime() - start) < ms) {
  }
}

void DelayUs(std::uint32_t us) {
  if (us == 0) return;
  const std::uint64_t start = TimeGetTimeUs();
  while (TimeGetTimeUs() - start < us) {
  }
}

void StartStopwatch() {
  g_stopwatchStart = TimeGetTime();
}

std::uint32_t StopwatchMs() {
  return static_cast<std::uint32_t>(TimeGetTime() - g_stopwatchStart);
}

ScopedLineDriver::ScopedLineDriver(LineDriver* driver, MsClock* clock)
    : previousDriver_(CurrentLineDriver()), previousClock_(&CurrentClock()), clockSet_(clock) {
  if (clock) SetClock(clock);
  SetLineDriver(driver);
}

ScopedLineDriver::~ScopedLineDriver() {
  ClosePort();
  SetLineDriver(previousDriver_);
  if (clockSet_) SetClock(previousClock_);
}

}  // namespace quarn
