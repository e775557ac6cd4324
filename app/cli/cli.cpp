#include "app/cli/cli.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/port_options.h"
#include "app/cli/run_window.h"
#include "app/window/settings.h"
#include "device/port.h"
#include "device/posix_line_driver.h"
#include "device/read_cycle.h"
#include "device/simulated_box.h"
#include "device/terminals.h"

namespace quarn {

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  quarn610 [--simulate[=R2,R3,R4,R5,R6,R7] [--simulate-latency=US]] [--port COMn=DEVICE]...\n"
    "           [--settings FILE]\n"
    "  quarn610 read [--simulate[=R2,...,R7] [--simulate-latency=US]] [--port COMn=DEVICE]...\n"
    "                [--settings FILE] [COMn]\n";

constexpr const char* kHelp =
    "\n"
    "Test program for the Quarn 6/10 measuring box. The first form opens the window; the\n"
    "second reads terminals 2 to 7 once and prints one line per terminal: its name, the raw\n"
    "reading (0..1023) and the volts. Without COMn it reads the port the settings file\n"
    "remembers (COM2 by default).\n"
    "\n"
    "Options:\n"
    "  --simulate             a simulated box on every port, with moving demo signals\n"
    "  --simulate=R2,...,R7   a simulated box with constant raw readings (0..1023)\n"
    "                         on terminals 2 to 7\n"
    "  --simulate-latency=US  every line operation of the simulated box takes US\n"
    "                         microseconds (about 1000 on a USB serial adapter)\n"
    "  --port COMn=DEVICE     use DEVICE for COMn (n = 1, 2, 3), e.g. COM2=/dev/ttyUSB0;\n"
    "                         COM1..COM3 are /dev/ttyS0../dev/ttyS2 otherwise\n"
    "  --settings FILE        the settings file\n"
    "                         (default $XDG_CONFIG_HOME/quarn610/QUARN610.INI)\n"
    "  -h, --help             this text\n"
    "  -v, --version          the program's version\n"
    "\n"
    "Exit codes: 0 done; 1 other failure; 2 usage error or no port to read; 3 the port's\n"
    "device does not exist; 4 the port is busy; 5 permission denied; 6 not a serial device;\n"
    "7 the box is not answering.\n";

struct CommandLine {
  bool help = false;
  bool version = false;
  bool read = false;
  bool simulate = false;
  std::optional<std::array<int, 6>> constantReadings;
  std::optional<std::uint32_t> latencyUs;
  std::map<std::string, std::string> ports;  // COMn -> device
  QString settingsFile;
  std::string readPort;  // empty: the one the settings remember
};

// Parses the arguments after the program name; false with a message when
// they are not a valid command line.
bool ParseCommandLine(const QStringList& arguments, CommandLine* cl, std::string* error) {
  // QCommandLineParser has no options with an optional value: take --simulate
  // out first.
  QStringList rest{QStringLiteral("quarn610")};
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--")) {
      rest.append(arguments.mid(i));
      break;
    }
    if (arg == QLatin1String("--simulate")) {
      cl->simulate = true;
      cl->constantReadings.reset();
    } else if (arg.startsWith(QLatin1String("--simulate="))) {
      cl->simulate = true;
      std::string why;
      cl->constantReadings = ParseSimulatedReadings(arg.mid(11).toStdString(), &why);
      if (!cl->constantReadings) {
        *error = "--simulate: " + why;
        return false;
      }
    } else if (arg.startsWith(QLatin1String("--simulate-latency="))) {
      std::string why;
      cl->latencyUs = ParseSimulatedLatency(arg.mid(19).toStdString(), &why);
      if (!cl->latencyUs) {
        *error = "--simulate-latency: " + why;
        return false;
      }
    } else {
      rest.append(arg);
    }
  }

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({"h", "help"}, "");
  const QCommandLineOption version({"v", "version"}, "");
  const QCommandLineOption port("port", "", "COMn=DEVICE");
  const QCommandLineOption settings("settings", "", "FILE");
  parser.addOptions({help, version, port, settings});
  if (!parser.parse(rest)) {
    *error = parser.errorText().toStdString();
    return false;
  }
  cl->help = parser.isSet(help);
  cl->version = parser.isSet(version);
  if (cl->help || cl->version) return true;

  for (const QString& mapping : parser.values(port)) {
    std::string name, device;
    if (!ParsePortMapping(mapping.toStdString(), &name, &device, error)) {
      *error = "--port: " + *error;
      return false;
    }
    cl->ports[name] = device;
  }
  if (cl->latencyUs && !cl->simulate) {
    *error = "--simulate-latency slows the simulated box and needs --simulate";
    return false;
  }
  if (cl->simulate && !cl->ports.empty()) {
    *error = "--port maps real devices and cannot be combined with --simulate";
    return false;
  }
  if (parser.isSet(settings)) {
    cl->settingsFile = parser.value(settings);
    if (cl->settingsFile.isEmpty()) {
      *error = "--settings needs a file name";
      return false;
    }
  }

  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return true;
  if (positional.front() != QLatin1String("read")) {
    *error = "unknown command \"" + positional.front().toStdString() + "\"";
    return false;
  }
  cl->read = true;
  if (positional.size() > 2) {
    *error = "read takes at most one port, got \"" + positional.join(' ').toStdString() + "\"";
    return false;
  }
  if (positional.size() == 2) {
    const QString name = positional[1].toUpper();
    if (name != QLatin1String("COM1") && name != QLatin1String("COM2") &&
        name != QLatin1String("COM3")) {
      *error = "unknown port \"" + positional[1].toStdString() + "\": name COM1, COM2 or COM3";
      return false;
    }
    cl->readPort = name.toStdString();
  }
  return true;
}

// Passes every call through and notes what the status reads showed, so the
// read command can tell a silent box from one that answered.
class StatusWatch final : public ForwardingLineDriver {
 public:
  using ForwardingLineDriver::ForwardingLineDriver;

  bool SawDsr() const { return sawDsr_; }
  bool SawUnreadableStatus() const { return sawUnreadable_; }

  bool ModemStatus(int handle, unsigned* bits) override {
    const bool ok = inner().ModemStatus(handle, bits);
    if (!ok) {
      sawUnreadable_ = true;
    } else if ((*bits & kStatusDsr) != 0) {
      sawDsr_ = true;
    }
    return ok;
  }

 private:
  bool sawDsr_ = false;
  bool sawUnreadable_ = false;
};

int ReportOpenFailure(const std::string& port, OpenStatus why, std::ostream& err) {
  switch (why) {
    case OpenStatus::NotFound:
      err << "quarn610: " << port << " does not exist\n";
      return kExitNotFound;
    case OpenStatus::Busy:
      err << "quarn610: " << port << " is busy: another program is using it\n";
      return kExitBusy;
    case OpenStatus::PermissionDenied:
      err << "quarn610: permission denied for " << port
          << ". Serial ports belong to the group dialout; join it with\n"
             "  sudo usermod -aG dialout $USER\n"
             "and log out and in again.\n";
      return kExitPermission;
    case OpenStatus::NotSerial:
      err << "quarn610: " << port << " is not a serial device\n";
      return kExitNotSerial;
    case OpenStatus::Ok:
    case OpenStatus::Failed:
      break;
  }
  err << "quarn610: " << port << " could not be opened\n";
  return kExitFailed;
}

}  // namespace

int ReadCommand(LineDriver& driver, const std::string& port, const std::string& description,
                std::ostream& out, std::ostream& err) {
  StatusWatch watch(driver);
  const ScopedLineDriver link(&watch);

  if (OpenPort(port + ":9600,N,8,1") <= 0) {
    if (!PortIsOpen()) return ReportOpenFailure(description, LastOpenStatus(), err);
    err << "quarn610: " << description << " refused the line settings 9600,N,8,1\n";
    return kExitFailed;
  }
  const auto readings = ReadSequence();
  SetBreak(false);  // leave the box unpowered, as closing the window does

  if (!watch.SawDsr()) {
    if (watch.SawUnreadableStatus()) {
      err << "quarn610: the status lines of " << description
          << " cannot be read: it has no modem lines to carry the box\n";
    } else {
      err << "quarn610: the box on " << description
          << " is not answering (it never signalled ready on DSR); check that it is plugged\n"
             "into this port\n";
    }
    return kExitNotAnswering;
  }

  for (const Terminal& terminal : kTerminals) {
    const int raw = readings[static_cast<std::size_t>(terminal.readingIndex)];
    char head[32];
    std::snprintf(head, sizeof head, "%-8s  %4d  ", terminal.longName, raw);
    out << head << VoltsText(RawToVolts(terminal.number, raw), 6, true) << " V\n";
  }
  return kExitOk;
}

int RunQuarn610(int argc, char** argv) {
  return RunQuarn610(argc, argv, std::cout, std::cerr);
}

int RunQuarn610(int argc, char** argv, std::ostream& out, std::ostream& err) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(arguments, &cl, &error)) {
    err << "quarn610: " << error << "\n" << kUsage << "Try quarn610 --help.\n";
    return kExitUsage;
  }
  if (cl.help) {
    out << kUsage << kHelp;
    return kExitOk;
  }
  if (cl.version) {
    out << "quarn610 " << QUARN_VERSION << "\n";
    return kExitOk;
  }

  std::unique_ptr<LineDriver> driver;
  PosixLineDriver* posix = nullptr;
  if (cl.simulate) {
    auto box = std::make_unique<SimulatedBoxDriver>(
        cl.constantReadings ? SimulatedBoxDriver::ConstantSignal(*cl.constantReadings)
                            : SimulatedBoxDriver::DemoSignal());
    box->SetLatencyUs(cl.latencyUs.value_or(0));
    driver = std::move(box);
  } else {
    auto real = std::make_unique<PosixLineDriver>();
    for (const auto& [name, device] : cl.ports) real->MapPort(name, device);
    posix = real.get();
    driver = std::move(real);
  }

  const QString settingsFile =
      cl.settingsFile.isEmpty() ? Settings::DefaultPath() : cl.settingsFile;
  if (!cl.read) {
    const ScopedLineDriver link(driver.get());
    return RunWindow(WindowOptions{settingsFile}, argc, argv);
  }

  std::string port = cl.readPort;
  if (port.empty()) {
    const int n = Settings(settingsFile).ReadInt(QStringLiteral("COM"), 2);
    if (n < 1 || n > 3) {
      err << "quarn610: the settings file " << settingsFile.toStdString() << " names port " << n
          << ", which is not COM1, COM2 or COM3; name the port: quarn610 read COM2\n";
      return kExitUsage;
    }
    port = "COM" + std::to_string(n);
  }
  const std::string description =
      posix != nullptr ? port + " (" + posix->DevicePath(port) + ")" : port + " (simulated box)";
  return ReadCommand(*driver, port, description, out, err);
}

}  // namespace quarn
