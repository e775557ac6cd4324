#include "device/serial/line_link.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "device/clock.h"
#include "device/serial/read_cycle.h"

namespace quarn {

namespace {

// The median time of one call, in microseconds.
std::uint64_t MedianUs(int samples, const std::function<void()>& call) {
  std::vector<std::uint64_t> times;
  times.reserve(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const std::uint64_t start = TimeGetTimeUs();
    call();
    times.push_back(TimeGetTimeUs() - start);
  }
  const auto middle = times.begin() + samples / 2;
  std::nth_element(times.begin(), middle, times.end());
  return *middle;
}

}  // namespace

OpenStatus LineLink::Open(const BoxPort& port) {
  statusSeen_ = false;
  return port_.Open(port);
}

BoxReading LineLink::Read() {
  port_.TakeStatusTally();
  const std::array<int, 7> raw = ReadSequence(port_);
  const StatusTally tally = port_.TakeStatusTally();

  BoxReading reading;
  const LineFault fault = port_.Fault();
  const bool unreadable = tally.reads > 0 && tally.unreadable == tally.reads;
  if (!port_.IsOpen()) {
    reading.status = ReadingStatus::NoPort;
  } else if (unreadable && statusSeen_) {
    reading.status = ReadingStatus::Gone;
  } else if (fault != LineFault::None) {
    reading.status = StatusAfter(fault);
  } else {
    reading.status = tally.ready > 0 ? ReadingStatus::Answered : ReadingStatus::Silent;
  }
  statusSeen_ = statusSeen_ || !unreadable;
  if (reading.Answered()) std::copy(raw.begin() + 1, raw.end(), reading.values.raw.begin());
  return reading;
}

void LineLink::PutLinesAtRest() {
  port_.SetDtr(false);
  port_.SetRts(false);
  port_.SetBreak(true);
}

void LineLink::ReleaseBreak() {
  port_.SetBreak(false);
}

void LineLink::Close() {
  port_.Close();
}

std::optional<LineCallTimes> LineLink::TimeLineCalls(int samples) {
  if (samples <= 0) return std::nullopt;
  // Calls that leave the lines as the open left them (break on, DTR and RTS
  // off): the box sees no clock edge and keeps its power.
  port_.ReadCts();  // takes any settle wait owed to the open
  LineCallTimes times;
  times.rtsUs = MedianUs(samples, [this] { port_.SetRts(false); });
  times.dtrUs = MedianUs(samples, [this] { port_.SetDtr(false); });
  times.breakUs = MedianUs(samples, [this] { port_.SetBreak(true); });
  port_.ReadCts();
  times.statusUs = MedianUs(samples, [this] { port_.ReadCts(); });
  return times;
}

}  // namespace quarn
