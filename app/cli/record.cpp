#include "app/cli/record.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif
#include <unistd.h>

#include <QCommandLineParser>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/read_support.h"
#include "app/cli/record_output.h"
#include "app/cli/record_schedule.h"
#include "device/line_driver.h"
#include "device/port.h"
#include "device/read_cycle.h"

namespace quarn {

namespace {

constexpr std::uint32_t kMaxIntervalMs = 86'400'000;
// The progress line is rewritten at most this often: a terminal that
// scrolls 50 lines a second costs more than the recording.
constexpr std::uint64_t kProgressEveryMs = 250;

template <typename Number>
std::optional<Number> ParseWhole(const QString& text) {
  const std::string s = text.toStdString();
  Number value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

// Passes every call on and notes what the device showed: why the first call
// that failed failed, and whether the box signalled ready on DSR since the
// last BeginReading.
class LinkWatch final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  void BeginReading() { sawDsr_ = false; }
  bool SawDsr() const { return sawDsr_; }
  LineFault Fault() const { return fault_; }

  bool SetRts(int handle, bool on) override { return Note(inner().SetRts(handle, on)); }
  bool SetDtr(int handle, bool on) override { return Note(inner().SetDtr(handle, on)); }
  bool SetBreak(int handle, bool on) override { return Note(inner().SetBreak(handle, on)); }
  bool ModemStatus(int handle, unsigned* bits) override {
    if (!Note(inner().ModemStatus(handle, bits))) return false;
    if ((*bits & kStatusDsr) != 0) sawDsr_ = true;
    return true;
  }

 private:
  bool Note(bool ok) {
    if (!ok && fault_ == LineFault::None) fault_ = inner().LastFault();
    return ok;
  }

  bool sawDsr_ = false;
  LineFault fault_ = LineFault::None;
};

std::string Kept(std::uint64_t samples) {
  if (samples == 0) return "";
  return "; the " + std::to_string(samples) + (samples == 1 ? " sample" : " samples") +
         " before are kept";
}

// The reason a reading cannot be kept, on err, and its exit code; kExitOk
// when the reading is good.
int CheckReading(const LinkWatch& watch, const std::string& description, std::uint64_t samples,
                 std::ostream& err) {
  switch (watch.Fault()) {
    case LineFault::None:
      break;
    case LineFault::Gone:
      err << "quarn610: " << description << " is gone: the device vanished" << Kept(samples)
          << "\n";
      return kExitNotFound;
    case LineFault::NoModemLines:
      err << "quarn610: the status lines of " << description
          << " cannot be read: it has no modem lines to carry the box" << Kept(samples) << "\n";
      return kExitNotAnswering;
    case LineFault::Failed:
      err << "quarn610: a line call on " << description << " failed" << Kept(samples) << "\n";
      return kExitFailed;
  }
  if (!watch.SawDsr()) {
    if (samples == 0) {
      err << "quarn610: the box on " << description
          << " is not answering (it never signalled ready on DSR); check that it is plugged\n"
             "into this port\n";
    } else {
      err << "quarn610: the box on " << description
          << " stopped answering (no ready signal on DSR during a whole reading)" << Kept(samples)
          << "\n";
    }
    return kExitNotAnswering;
  }
  return kExitOk;
}

#ifdef _WIN32
// A closed pipe already shows as a failed write.
struct IgnoreSigpipe {};

// The console's stop events reach a handler without a context.
std::atomic<HANDLE> consoleStop{nullptr};

BOOL WINAPI OnConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (const HANDLE stop = consoleStop.load()) SetEvent(stop);
  return TRUE;
}
#else
// Lets a closed pipe show as a failed write (EPIPE) instead of ending the
// program before the break is released.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction previous_ {};
};

// SIGINT and SIGTERM, but not one that whoever started the program set to
// be ignored (as a shell does for a background job's SIGINT).
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
      sigaddset(&set, signal);
    }
  }
  return set;
}

#endif

}  // namespace

RecordOptionSet::RecordOptionSet()
    : interval_("interval", "", "MS"),
      duration_("duration", "", "D"),
      count_("count", "", "N"),
      format_("format", "", "text|csv"),
      output_("output", "", "FILE"),
      force_("force", "") {}

void RecordOptionSet::AddTo(QCommandLineParser& parser) const {
  parser.addOptions({interval_, duration_, count_, format_, output_, force_});
}

bool RecordOptionSet::Take(const QCommandLineParser& parser, bool isRecord, RecordOptions* options,
                           std::string* error) const {
  if (!isRecord) {
    for (const QCommandLineOption* option :
         {&interval_, &duration_, &count_, &format_, &output_, &force_}) {
      if (parser.isSet(*option)) {
        *error = "--" + option->names().front().toStdString() + " is an option of record";
        return false;
      }
    }
    return true;
  }
  if (parser.isSet(interval_)) {
    const auto ms = ParseWhole<std::uint32_t>(parser.value(interval_));
    if (!ms || *ms == 0 || *ms > kMaxIntervalMs) {
      *error = "--interval: expected milliseconds from 1 to " + std::to_string(kMaxIntervalMs);
      return false;
    }
    options->intervalMs = *ms;
  }
  if (parser.isSet(duration_) && parser.isSet(count_)) {
    *error = "give --duration or --count, not both";
    return false;
  }
  if (parser.isSet(duration_)) {
    options->durationMs = ParseDurationMs(parser.value(duration_).toStdString());
    if (!options->durationMs) {
      *error = "--duration: expected a time above zero like 90s, 10min or 24h";
      return false;
    }
  }
  if (parser.isSet(count_)) {
    options->count = ParseWhole<std::uint64_t>(parser.value(count_));
    if (!options->count || *options->count == 0) {
      *error = "--count: expected a whole number of samples above zero";
      return false;
    }
  }
  if (parser.isSet(format_)) {
    const QString format = parser.value(format_);
    if (format == QLatin1String("text")) {
      options->format = RecordFormat::Text;
    } else if (format == QLatin1String("csv")) {
      options->format = RecordFormat::Csv;
    } else {
      *error = "--format: expected text or csv";
      return false;
    }
  }
  if (parser.isSet(output_)) {
    options->output = parser.value(output_).toStdString();
    if (options->output.empty()) {
      *error = "--output needs a file name";
      return false;
    }
  }
  options->force = parser.isSet(force_);
  return true;
}

#ifdef _WIN32
SignalPacer::SignalPacer() : stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  consoleStop.store(stopEvent_);
  SetConsoleCtrlHandler(OnConsoleStop, TRUE);
}

SignalPacer::~SignalPacer() {
  SetConsoleCtrlHandler(OnConsoleStop, FALSE);
  consoleStop.store(nullptr);
  if (stopEvent_ != nullptr) CloseHandle(stopEvent_);
}
#else
SignalPacer::SignalPacer() : stops_(StopSignals()) {
  pthread_sigmask(SIG_BLOCK, &stops_, nullptr);
}

SignalPacer::~SignalPacer() {
  // A second signal after the one that stopped the run changes nothing.
  const timespec none{};
  while (sigtimedwait(&stops_, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_UNBLOCK, &stops_, nullptr);
}

#endif

std::uint32_t SignalPacer::NowMs() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

#ifdef _WIN32
bool SignalPacer::WaitUntil(std::uint32_t dueMs) {
  while (!stopped_) {
    const auto ahead = static_cast<std::int32_t>(dueMs - NowMs());
    const DWORD waitMs = ahead > 0 ? static_cast<DWORD>(ahead) : 0;
    if (WaitForSingleObject(stopEvent_, waitMs) == WAIT_OBJECT_0) {
      stopped_ = true;
    } else if (ahead <= 0) {
      return true;
    }
  }
  return false;
}
#else
bool SignalPacer::WaitUntil(std::uint32_t dueMs) {
  using namespace std::chrono;
  while (!stopped_) {
    const nanoseconds now = steady_clock::now().time_since_epoch();
    const milliseconds nowMs = duration_cast<milliseconds>(now);
    const auto ahead = static_cast<std::int32_t>(dueMs - static_cast<std::uint32_t>(nowMs.count()));
    // Wake at the very start of the due millisecond, not up to one later.
    const nanoseconds left = ahead > 0 ? nowMs + milliseconds(ahead) - now : nanoseconds(0);
    const auto secs = duration_cast<seconds>(left);
    const timespec timeout{static_cast<time_t>(secs.count()),
                           static_cast<long>((left - secs).count())};
    const int signal = sigtimedwait(&stops_, nullptr, &timeout);
    if (signal > 0) stopped_ = true;
    if (signal < 0 && errno == EAGAIN && ahead <= 0) return true;
  }
  return false;
}
#endif

int RecordCommand(LineDriver& driver, const std::string& port, const std::string& description,
                  const RecordOptions& options, RecordPacer& pacer, RecordOutput& output,
                  std::ostream& err, bool showProgress, const PortPlan& plan) {
  if (plan.adapter.kind == AdapterKind::NoCts) {
    output.Discard();
    return ReportRefusal(description, Refusal::NoCts, err);
  }
  LinkWatch watch(driver);
  CarryGuard guard(watch);
  const ScopedLineDriver link(&guard);
  SetPortSettleUs(port, plan.settleUs);
  if (const int code = OpenForTheBox(guard, port, description, err); code != kExitOk) {
    output.Discard();
    return code;
  }

  const std::uint32_t start = pacer.NowMs();
  ElapsedMs elapsed(start);
  std::uint64_t slot = 0;
  std::uint64_t samples = 0;
  std::uint64_t progressShownAt = 0;
  std::array<int, 7> reading{};
  int result = kExitOk;
  // Said after the progress line is finished, on a line of its own.
  std::ostringstream failure;
  while ((!options.count || samples < *options.count) &&
         SlotInRun(slot, options.intervalMs, options.durationMs)) {
    if (!pacer.WaitUntil(start + static_cast<std::uint32_t>(slot * options.intervalMs))) break;
    const std::uint64_t t = elapsed.Update(pacer.NowMs());
    watch.BeginReading();
    reading = ReadSequence();
    result = CheckReading(watch, description, samples, failure);
    if (result != kExitOk) break;

    std::string text = RecordLine(options.format, t, reading);
    if (samples == 0) text.insert(0, RecordHeader(options.format));
    std::string why;
    if (!output.Write(text, &why)) {
      failure << "quarn610: writing " << (options.output.empty() ? "the output" : options.output)
              << " failed: " << why << Kept(samples) << "\n";
      result = kExitFailed;
      break;
    }
    ++samples;
    const std::uint64_t done = elapsed.Update(pacer.NowMs());
    if (showProgress && (samples == 1 || done - progressShownAt >= kProgressEveryMs)) {
      err << '\r' << ProgressText(done, samples, reading) << "\033[K" << std::flush;
      progressShownAt = done;
    }
    slot = NextSlot(slot, done, options.intervalMs);
  }
  SetBreak(false);  // leave the box unpowered, as closing the window does
  if (showProgress && samples > 0) {
    err << '\r' << ProgressText(elapsed.Update(pacer.NowMs()), samples, reading) << "\033[K\n";
  }
  err << failure.str() << std::flush;
  if (samples == 0) output.Discard();
  return result;
}

int RunRecordCommand(LineDriver& driver, const std::string& port, const std::string& description,
                     const RecordOptions& options, std::ostream& out, std::ostream& err,
                     const PortPlan& plan) {
  // First, so that a stop from here on ends the run in order.
  SignalPacer pacer;
  const IgnoreSigpipe sigpipe;
  std::unique_ptr<RecordOutput> output;
  if (!options.output.empty()) {
    std::string message;
    int code = kExitFailed;
    output = FileOutput::Open(options.output, options.force, &message, &code);
    if (!output) {
      err << message;
      return code;
    }
  } else if (&out == &std::cout) {
    // Straight to the descriptor, so a line is on disk before the next one
    // when standard output is a file.
    std::cout.flush();
    output = std::make_unique<FileOutput>(STDOUT_FILENO);
  } else {
    output = std::make_unique<StreamOutput>(out);
  }
  // Lines that go to the terminal themselves show how far the run is; a
  // progress line between them would only garble them.
  const bool linesOnTerminal = options.output.empty() && isatty(STDOUT_FILENO) == 1;
  const bool progress = &err == &std::cerr && isatty(STDERR_FILENO) == 1 && !linesOnTerminal;
  return RecordCommand(driver, port, description, options, pacer, *output, err, progress, plan);
}

}  // namespace quarn
