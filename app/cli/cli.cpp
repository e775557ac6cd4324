#include "app/cli/cli.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/cli/port_options.h"
#include "app/cli/read_support.h"
#include "app/cli/record.h"
#include "app/cli/run_window.h"
#include "app/cli/shown_text.h"
#include "app/window/settings.h"
#include "device/ftdi_port.h"
#include "device/ftdi_sync_link.h"
#include "device/line_link.h"
#include "device/simulated_box.h"
#include "device/simulated_ftdi.h"
#include "device/system_line_driver.h"
#include "device/terminals.h"
#ifdef _WIN32
#include "device/win32_adapter.h"
#endif

namespace quarn {

namespace {

// The settings key of the settle time in microseconds; absent or negative:
// the adapter's rule.
const QString kSettleKey = QStringLiteral("Settle");
// The settings key that reads FTDI adapters in synchronous bit-bang mode.
const QString kBitbangKey = QStringLiteral("Bitbang");

constexpr const char* kUsage =
    "Usage:\n"
    "  quarn610 [--simulate[=R2,R3,R4,R5,R6,R7] [--simulate-latency=US]] [--port COMn=DEVICE]...\n"
    "           [--bitbang] [--settings FILE]\n"
    "  quarn610 read [--simulate[=R2,...,R7] [--simulate-latency=US]] [--port COMn=DEVICE]...\n"
    "                [--bitbang] [--settings FILE] [COMn]\n"
    "  quarn610 record [--interval MS] [--duration D | --count N] [--format text|csv]\n"
    "                  [--output FILE] [--force] [--simulate[=...]] [--port COMn=DEVICE]...\n"
    "                  [--settings FILE] [COMn]\n"
    "  quarn610 doctor [--simulate...] [--port COMn=DEVICE]... [--settings FILE] [COMn]\n";

constexpr const char* kHelp =
    "\n"
    "Test program for the Quarn 6/10 measuring box. The first form opens the window; the\n"
    "second reads terminals 2 to 7 once and prints one line per terminal: its name, the raw\n"
    "reading (0..1023) and the volts. Without COMn it reads the port the settings file\n"
    "remembers (COM2 by default). doctor tells what the port's adapter can do, how long\n"
    "its line calls take and whether the box answers through it.\n"
    "\n"
    "record samples the six terminals every MS milliseconds (default 20) and writes one line\n"
    "per sample: the time in seconds and the six voltages. It ends after D (90s, 10min, 24h;\n"
    "a plain number is seconds) or N samples, or at Ctrl+C or SIGTERM after the line in\n"
    "progress. --format text (default) writes the time recorder's text (tabs, decimal\n"
    "commas, CR LF), csv writes t_s,K2_V,...,K7_V with decimal points. --output FILE writes\n"
    "to FILE instead of standard output; an existing FILE is replaced only with --force.\n"
    "\n"
    "Options:\n"
    "  --simulate             a simulated box on every port, with moving demo signals\n"
    "  --simulate=R2,...,R7   a simulated box with constant raw readings (0..1023)\n"
    "                         on terminals 2 to 7\n"
    "  --simulate-latency=US  every line operation of the simulated box takes US\n"
    "                         microseconds (about 1000 on a USB serial adapter)\n"
    "  --simulate-bitbang[=R2,...,R7]\n"
    "                         the same behind a simulated FTDI chip read in bit-bang mode;\n"
    "                         --simulate-latency is then the time of one USB transfer\n"
    "  --bitbang              read the port's FTDI adapter in synchronous bit-bang mode (a\n"
    "                         whole reading in a few USB transfers; Bitbang=1 in the\n"
    "                         settings file does the same where the port has one)\n"
    "  --simulate-cached-status=US\n"
    "                         the simulated box's status reaches the program only every\n"
    "                         US microseconds, as through a CH340 or PL2303 adapter\n"
    "  --settle US            wait US microseconds before each status read that follows\n"
    "                         a line change (default: from the settings file, else 2 x\n"
    "                         the adapter's status interval + 1 ms for CH340/PL2303, else 0)\n"
#ifdef _WIN32
    "  --port COMn=COMm       use the system's port COMm for COMn (n = 1, 2, 3), e.g.\n"
    "                         COM2=COM7; COMn is the system's COMn otherwise\n"
    "  --settings FILE        the settings file\n"
    "                         (default %LOCALAPPDATA%\\quarn610\\QUARN610.INI)\n"
#else
    "  --port COMn=DEVICE     use DEVICE for COMn (n = 1, 2, 3), e.g. COM2=/dev/ttyUSB0;\n"
    "                         COM1..COM3 are /dev/ttyS0../dev/ttyS2 otherwise\n"
    "  --settings FILE        the settings file\n"
    "                         (default $XDG_CONFIG_HOME/quarn610/QUARN610.INI)\n"
#endif
    "  -h, --help             this text\n"
    "  -v, --version          the program's version\n"
    "  -platform NAME, -style NAME, -display DISPLAY, ...\n"
    "                         Qt's own options, for the window\n"
    "\n"
    "Exit codes: 0 done; 1 other failure; 2 usage error or no port to read; 3 the port's\n"
    "device does not exist or went away; 4 the port is busy; 5 permission denied; 6 not a\n"
    "serial device, or one that cannot carry the box; 7 the box is not answering.\n";

// Qt's own options, which the window's QApplication takes from the command
// line; the read command ignores them.
struct QtOption {
  const char* name;
  bool takesValue;
  bool equalsForm;  // "-style=fusion" as well as "-style fusion"
};
constexpr QtOption kQtOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},
    {"session", true, false},
    {"display", true, false},
    {"geometry", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
};

// The Qt option arg is (with one dash or two), or nullptr.
const QtOption* QtOptionOf(const QString& arg) {
  if (!arg.startsWith(QLatin1Char('-'))) return nullptr;
  const QString body = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
  const qsizetype eq = body.indexOf(QLatin1Char('='));
  const QString name = eq < 0 ? body : body.left(eq);
  for (const QtOption& option : kQtOptions) {
    if (name == QLatin1String(option.name) && (eq < 0 || option.equalsForm)) return &option;
  }
  return nullptr;
}

struct CommandLine {
  bool help = false;
  bool version = false;
  bool read = false;
  bool record = false;
  RecordOptions recordOptions;
  bool doctor = false;
  bool simulate = false;
  bool simulateBitbang = false;  // the simulated box behind a simulated FTDI chip
  bool bitbang = false;
  std::uint32_t cachedStatusUs = 0;
  std::optional<std::uint32_t> settleUs;
  std::optional<std::array<int, 6>> constantReadings;
  std::optional<std::uint32_t> latencyUs;
  std::map<std::string, std::string> ports;  // COMn -> device
  QString settingsFile;
  std::string readPort;       // empty: the one the settings remember
  bool displayNamed = false;  // -platform or -display given
};

// Parses the arguments after the program name; false with a message when
// they are not a valid command line.
bool ParseCommandLine(const QStringList& arguments, CommandLine* cl, std::string* error) {
  // QCommandLineParser has no options with an optional value: take --simulate
  // out first.
  // Qt's options go the same way.
  QStringList rest{QStringLiteral("quarn610")};
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--")) {
      rest.append(arguments.mid(i));
      break;
    }
    if (const QtOption* qt = QtOptionOf(arg)) {
      if (qt->takesValue && !arg.contains(QLatin1Char('='))) {
        if (++i == arguments.size()) {
          *error = Shown(arg.toStdString()) + " needs a value";
          return false;
        }
        if (QLatin1String(qt->name) == QLatin1String("platform") ||
            QLatin1String(qt->name) == QLatin1String("display")) {
          cl->displayNamed = true;
        }
      }
    } else if (arg == QLatin1String("--simulate") || arg == QLatin1String("--simulate-bitbang")) {
      cl->simulate = true;
      cl->simulateBitbang = arg == QLatin1String("--simulate-bitbang");
      cl->constantReadings.reset();
    } else if (arg.startsWith(QLatin1String("--simulate-cached-status="))) {
      cl->simulate = true;
      const auto us = ParseMicroseconds(arg.mid(25).toStdString(), 1000000, error);
      if (!us) {
        *error = "--simulate-cached-status: " + *error;
        return false;
      }
      cl->cachedStatusUs = *us;
    } else if (arg.startsWith(QLatin1String("--simulate=")) ||
               arg.startsWith(QLatin1String("--simulate-bitbang="))) {
      cl->simulate = true;
      cl->simulateBitbang = arg.startsWith(QLatin1String("--simulate-bitbang="));
      const qsizetype eq = arg.indexOf(QLatin1Char('='));
      std::string why;
      cl->constantReadings = ParseSimulatedReadings(arg.mid(eq + 1).toStdString(), &why);
      if (!cl->constantReadings) {
        *error = arg.left(eq).toStdString() + ": " + why;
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
  const QCommandLineOption settle("settle", "", "US");
  const QCommandLineOption bitbang("bitbang", "");
  parser.addOptions({help, version, port, settings, settle, bitbang});
  const RecordOptionSet recordOptions;
  recordOptions.AddTo(parser);
  if (!parser.parse(rest)) {
    // Qt's text repeats the option as given.
    *error = Shown(parser.errorText().toStdString());
    return false;
  }
  cl->help = parser.isSet(help);
  cl->version = parser.isSet(version);
  cl->bitbang = parser.isSet(bitbang);
  if (cl->help || cl->version) return true;

  const QStringList positional = parser.positionalArguments();
  const bool record = !positional.isEmpty() && positional.front() == QLatin1String("record");
  if (!recordOptions.Take(parser, record, &cl->recordOptions, error)) return false;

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
  if (cl->bitbang && cl->simulate) {
    *error = "--bitbang reads a real FTDI adapter; --simulate-bitbang simulates one";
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

  if (parser.isSet(settle)) {
    cl->settleUs = ParseMicroseconds(parser.value(settle).toStdString(), kMaxSettleUs, error);
    if (!cl->settleUs) {
      *error = "--settle: " + *error;
      return false;
    }
  }

  if (positional.isEmpty()) return true;
  cl->read = positional.front() == QLatin1String("read");
  cl->doctor = positional.front() == QLatin1String("doctor");
  cl->record = record;
  if (!cl->read && !cl->doctor && !cl->record) {
    *error = "unknown command \"" + Shown(positional.front().toStdString()) + "\"";
    return false;
  }
  if (positional.size() > 2) {
    *error = positional.front().toStdString() + " takes at most one port, got \"" +
             Shown(positional.join(' ').toStdString()) + "\"";
    return false;
  }
  if (positional.size() == 2) {
    const QString name = positional[1].toUpper();
#ifdef _WIN32
    // Any of the system's ports.
    if (!ComPortNumber(name.toStdString())) {
      *error =
          "unknown port \"" + Shown(positional[1].toStdString()) + "\": name a port such as COM3";
      return false;
    }
    cl->readPort = "COM" + std::to_string(*ComPortNumber(name.toStdString()));
#else
    if (name != QLatin1String("COM1") && name != QLatin1String("COM2") &&
        name != QLatin1String("COM3")) {
      *error =
          "unknown port \"" + Shown(positional[1].toStdString()) + "\": name COM1, COM2 or COM3";
      return false;
    }
    cl->readPort = name.toStdString();
#endif
  }
  return true;
}

}  // namespace

std::string Kept(std::uint64_t samples) {
  if (samples == 0) return "";
  return "; the " + std::to_string(samples) + (samples == 1 ? " sample" : " samples") +
         " before are kept";
}

namespace {

// A line call that failed makes the readings worthless, whatever they show.
int ReportLineFault(const std::string& port, LineFault fault, std::optional<std::uint64_t> kept,
                    std::ostream& err) {
  switch (fault) {
    case LineFault::Gone:
      if (kept) {
        err << "quarn610: " << port << " is gone: the device vanished" << Kept(*kept) << "\n";
      } else {
        err << "quarn610: " << port
            << " went away during the reading (was the adapter unplugged?); no readings\n";
      }
      return kExitNotFound;
    case LineFault::NoModemLines:
      if (kept) {
        err << "quarn610: the status lines of " << port
            << " cannot be read: it has no modem lines to carry the box" << Kept(*kept) << "\n";
      } else {
        err << "quarn610: the modem lines of " << port
            << " cannot be switched or read: it has none to carry the box\n";
      }
      return kExitNotAnswering;
    case LineFault::None:
    case LineFault::Failed:
      break;
  }
  if (kept) {
    err << "quarn610: a line call on " << port << " failed" << Kept(*kept) << "\n";
  } else {
    err << "quarn610: a line call on " << port << " failed during the reading; no readings\n";
  }
  return kExitFailed;
}

}  // namespace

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
    case OpenStatus::SettingsRefused:
      err << "quarn610: " << port << " refused the line settings 9600,N,8,1\n";
      return kExitFailed;
    case OpenStatus::NoCts:
      err << "quarn610: " << port
          << " cannot carry the box: it reports no CTS (a CDC-ACM device; use an adapter with an\n"
             "FTDI, CP210x, CH340 or PL2303 chip)\n";
      return kExitNotSerial;
    case OpenStatus::NoBreak:
      err << "quarn610: " << port
          << " cannot carry the box: its driver refuses to hold the transmit line in break,\n"
             "and the box takes its power from the break\n";
      return kExitNotSerial;
    case OpenStatus::Ok:
    case OpenStatus::Failed:
      break;
  }
  err << "quarn610: " << port << " could not be opened\n";
  return kExitFailed;
}

int OpenForTheBox(BoxLink& link, const std::string& port, const std::string& description,
                  std::ostream& err) {
  const OpenStatus why = link.Open(port + ":9600,N,8,1");
  return why == OpenStatus::Ok ? kExitOk : ReportOpenFailure(description, why, err);
}

int CheckReading(const BoxReading& reading, LineFault fault, const std::string& description,
                 std::optional<std::uint64_t> kept, std::ostream& err) {
  if (reading.status == ReadingStatus::Gone) fault = LineFault::Gone;
  if (fault != LineFault::None) return ReportLineFault(description, fault, kept, err);
  if (reading.Answered()) return kExitOk;
  if (kept && *kept > 0) {
    err << "quarn610: the box on " << description
        << " stopped answering (no ready signal on DSR during a whole reading)" << Kept(*kept)
        << "\n";
  } else {
    err << "quarn610: the box on " << description
        << " is not answering (it never signalled ready on DSR); check that it is plugged\n"
           "into this port\n";
  }
  return kExitNotAnswering;
}

int ReadCommand(BoxLink& link, const std::string& port, const std::string& description,
                std::ostream& out, std::ostream& err, const PortPlan& plan) {
  if (plan.adapter.kind == AdapterKind::NoCts) {
    return ReportOpenFailure(description, OpenStatus::NoCts, err);
  }
  const ClosedAtEnd closed(link);
  if (const int code = OpenForTheBox(link, port, description, err); code != kExitOk) return code;
  const BoxReading reading = link.Read();
  link.ReleaseBreak();  // leave the box unpowered, as closing the window does
  if (const int code = CheckReading(reading, link.Fault(), description, std::nullopt, err);
      code != kExitOk) {
    return code;
  }

  for (const Terminal& terminal : kTerminals) {
    const int raw = reading.values.Terminal(terminal.number);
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

  const auto simulatedSignal = [&cl] {
    return cl.constantReadings ? SimulatedBoxDriver::ConstantSignal(*cl.constantReadings)
                               : SimulatedBoxDriver::DemoSignal();
  };
  std::unique_ptr<LineDriver> driver;
  SystemLineDriver* system = nullptr;
  SimulatedBoxDriver* simulatedBox = nullptr;
  if (cl.simulate) {
    auto box = std::make_unique<SimulatedBoxDriver>(simulatedSignal());
    box->SetCachedStatusUs(cl.cachedStatusUs);
    // Behind a simulated FTDI chip the latency is that of its USB transfers.
    box->SetLatencyUs(cl.simulateBitbang ? 0 : cl.latencyUs.value_or(0));
    simulatedBox = box.get();
    driver = std::move(box);
  } else {
    auto real = std::make_unique<SystemLineDriver>();
    for (const auto& [name, device] : cl.ports) real->MapPort(name, device);
    system = real.get();
    driver = std::move(real);
  }

  const QString settingsFile =
      cl.settingsFile.isEmpty() ? Settings::DefaultPath() : cl.settingsFile;
  const auto planFor = [&](const std::string& port) {
    PortPlan plan;
    if (system == nullptr) {
      plan.adapter = SimulatedAdapter(cl.cachedStatusUs);
    } else {
#ifdef _WIN32  // through SetupAPI
      plan.adapter = LookUpComPortAdapter(system->DevicePath(port));
#else  // through sysfs
      plan.adapter = LookUpAdapter(system->DevicePath(port));
#endif
    }
    const int stored = Settings(settingsFile).ReadInt(kSettleKey, -1);
    if (cl.settleUs) {
      plan.settleUs = *cl.settleUs;
      plan.settleFrom = "--settle";
    } else if (stored >= 0) {
      plan.settleUs = std::min(static_cast<std::uint32_t>(stored), kMaxSettleUs);
      plan.settleFrom = "the settings file";
    } else {
      plan.settleUs = DefaultSettleUs(plan.adapter);
    }
    return plan;
  };
  // Keeps the box off ports that cannot carry it, whoever reads it.
  CarryGuard guard(*driver);
  // An FTDI adapter's port read in synchronous bit-bang mode, when asked
  // for: the chip (simulated or through libftdi) outlives the link.
  std::unique_ptr<SimulatedFtdiChip> simulatedChip;
  std::unique_ptr<FtdiPort> libFtdi;
  const bool bitbangWanted =
      cl.bitbang || (system != nullptr && Settings(settingsFile).ReadInt(kBitbangKey, 0) == 1);
  // The bit-bang link for port, or null for the line link; exit code 6 when
  // --bitbang names a port that is no FTDI adapter.
  const auto bitbangLink = [&](const std::string& port, const std::string& description,
                               const PortPlan& plan, int* refused) -> std::unique_ptr<BoxLink> {
    if (cl.simulateBitbang) {
      simulatedChip = std::make_unique<SimulatedFtdiChip>(
          *simulatedBox,
          SimulatedFtdiOptions{.usbDelayUs = cl.latencyUs.value_or(0), .boxPort = port});
      SimulatedFtdiChip* chip = simulatedChip.get();
      return std::make_unique<FtdiSyncLink>(chip, [chip, port](const std::string& name) {
        return name == port ? chip->Location() : FtdiLocation{};
      });
    }
    if (!bitbangWanted || system == nullptr) return nullptr;
    const FtdiLocation where = LocateFtdi(plan.adapter);
    if (where.status == OpenStatus::Ok) {
      libFtdi = MakeLibFtdiPort();
      return std::make_unique<FtdiSyncLink>(
          libFtdi.get(), SysfsFtdiLocator(*driver, [system](const std::string& name) {
            return system->DevicePath(name);
          }));
    }
    // A device that is not there is left to the open to report.
    if (cl.bitbang &&
        (where.status == OpenStatus::NotSerial || plan.adapter.kind != AdapterKind::Unknown)) {
      err << "quarn610: --bitbang needs an FTDI adapter, and " << description << " "
          << (where.refusal.empty() ? std::string("is no FTDI adapter")
                                    : "cannot be used: " + where.refusal)
          << "\n";
      *refused = kExitNotSerial;
    }
    return nullptr;
  };
  const auto settingsPort = [&]() -> std::optional<std::string> {
    const int n = Settings(settingsFile).ReadInt(QStringLiteral("COM"), 2);
    if (n < 1 || n > 3) return std::nullopt;
    return "COM" + std::to_string(n);
  };
  const auto describe = [&](const std::string& port) {
    return system != nullptr    ? port + " (" + Shown(system->DevicePath(port)) + ")"
           : cl.simulateBitbang ? port + " (simulated box behind an FTDI chip)"
                                : port + " (simulated box)";
  };

  if (!cl.read && !cl.doctor && !cl.record) {
    const std::string startPort = settingsPort().value_or("COM2");
    int refused = kExitOk;
    std::unique_ptr<BoxLink> chosen =
        bitbangLink(startPort, describe(startPort), planFor(startPort), &refused);
    if (refused != kExitOk) return refused;
    if (chosen == nullptr) {
      auto link = std::make_unique<LineLink>(guard);
      for (const char* port : {"COM1", "COM2", "COM3"}) {
        const PortPlan plan = planFor(port);
        if (plan.adapter.kind == AdapterKind::NoCts) guard.RefuseNoCts(port);
        link->SetSettleUs(port, plan.settleUs);
      }
      chosen = std::move(link);
    }
    return RunWindow(WindowOptions{settingsFile, cl.displayNamed}, std::move(chosen), argc, argv);
  }

  std::string port = cl.readPort;
  if (port.empty()) {
    const int n = Settings(settingsFile).ReadInt(QStringLiteral("COM"), 2);
    if (n < 1 || n > 3) {
      err << "quarn610: the settings file " << Shown(settingsFile.toStdString()) << " names port "
          << n << ", which is not COM1, COM2 or COM3; name the port: quarn610 "
          << (cl.doctor   ? "doctor"
              : cl.record ? "record"
                          : "read")
          << " COM2\n";
      return kExitUsage;
    }
    port = "COM" + std::to_string(n);
  }
  const std::string description = describe(port);
  const PortPlan plan = planFor(port);
  int refused = kExitOk;
  std::unique_ptr<BoxLink> chosen = bitbangLink(port, description, plan, &refused);
  if (refused != kExitOk) return refused;
  if (chosen == nullptr) {
    auto line = std::make_unique<LineLink>(guard);
    line->SetSettleUs(port, plan.settleUs);
    chosen = std::move(line);
  }
  BoxLink& link = *chosen;
  if (cl.doctor) {
    const bool throughBitbang = dynamic_cast<FtdiSyncLink*>(&link) != nullptr;
    if (!throughBitbang && system != nullptr && LocateFtdi(plan.adapter).status == OpenStatus::Ok) {
      out << "Bit-bang: available: --bitbang reads this adapter in a few USB transfers a reading\n";
    }
    const int code = DoctorCommand(link, port, description, plan, out, err);
    if (code != kExitOk || !throughBitbang) return code;
    // The simulated chip's box is compared with one whose every line call
    // takes the time of a USB transfer.
    SimulatedBoxDriver lineBox(simulatedSignal());
    lineBox.SetLatencyUs(cl.latencyUs.value_or(0));
    LineLink lines(simulatedBox != nullptr ? static_cast<LineDriver&>(lineBox) : guard);
    lines.SetSettleUs(port, plan.settleUs);
    constexpr int kCompared = 20;
    return CompareLinks(lines, link, port, kCompared, out);
  }
  if (cl.record) return RunRecordCommand(link, port, description, cl.recordOptions, out, err, plan);
  return ReadCommand(link, port, description, out, err, plan);
}

}  // namespace quarn
