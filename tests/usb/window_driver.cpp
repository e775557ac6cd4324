// The program, started as a user starts it (the same command line, the same
// window), with a driver attached to its window that a test talks to:
//
//   stdin:   "click N"  clicks the port button Com N (1..3)
//            "quit"     closes the window; so does the end of stdin
//   stdout:  "shown M R2 R3 R4 R5 R6 R7"  whenever it changes: the port
//                       marked (0: none) and the six meters' raw readings
//            "lost COMn", "back COMn"     the window was told that the
//                       port's device vanished, or that it is back and open
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>

#include "app/overview/overview_page.h"
#include "app/window/main_window.h"
#include "components/analog_meter.h"
#include "tests/support/window_driver_main.h"

namespace quarn {
namespace {

using test::Say;

class WindowDriver final : public QObject {
 public:
  explicit WindowDriver(MainWindow& window)
      : QObject(&window),
        window_(window),
        commands_(STDIN_FILENO, QSocketNotifier::Read, this),
        look_(this) {
    connect(&commands_, &QSocketNotifier::activated, this, &WindowDriver::TakeCommands);
    connect(&window.Link(), &LinkReader::PortLost, this,
            [](const QString& device) { Say("lost " + device.toStdString()); });
    connect(&window.Link(), &LinkReader::PortBack, this,
            [](const QString& device) { Say("back " + device.toStdString()); });
    // The meters have no signal of their own; a look every few milliseconds
    // sees each refresh (50 ms by default).
    connect(&look_, &QTimer::timeout, this, &WindowDriver::ReportShown);
    look_.start(5);
    ReportShown();
  }

 private:
  void ReportShown() {
    const OverviewPage::Ui& ui = window_.overviewPage()->ui();
    std::string line = "shown ";
    int marked = 0;
    for (int n = 1; n <= 3; ++n) {
      if (ui.portButtons[static_cast<std::size_t>(n - 1)]->isChecked()) marked = n;
    }
    line += std::to_string(marked);
    for (const AnalogMeter* meter : ui.meters) line += " " + std::to_string(meter->Value());
    if (line == shown_) return;
    shown_ = line;
    Say(line);
  }

  void TakeCommands() {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      commands_.setEnabled(false);
      window_.close();
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string command = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      Run(command);
    }
  }

  void Run(const std::string& command) {
    const OverviewPage::Ui& ui = window_.overviewPage()->ui();
    if (command.size() == 7 && command.rfind("click ", 0) == 0 && command[6] >= '1' &&
        command[6] <= '3') {
      ui.portButtons[static_cast<std::size_t>(command[6] - '1')]->click();
    } else if (command == "quit") {
      window_.close();
    } else {
      Say("unknown command: " + command);
    }
  }

  MainWindow& window_;
  QSocketNotifier commands_;
  QTimer look_;
  std::string pending_;
  std::string shown_;
};

}  // namespace

namespace test {

void DriveWindow(MainWindow& window) {
  new WindowDriver(window);
}

}  // namespace test
}  // namespace quarn
