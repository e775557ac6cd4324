#pragma once

// What a program that drives the real window shares: it runs as quarn610
// does, and once the event loop runs, DriveWindow gets the main window. Include
// it in one file of the program, after defining
//   void DriveWindow(quarn::MainWindow& window);
// in namespace quarn::test. Say writes a line to the test that reads stdout.

#include <cstdio>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "app/cli/cli.h"
#include "app/window/main_window.h"

namespace quarn::test {

inline void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void DriveWindow(MainWindow& window);

// Runs as the application object is made, before the program builds its
// window; the window is there once the event loop runs.
inline void AttachDriver() {
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<MainWindow*>(widget)) {
        DriveWindow(*window);
        return;
      }
    }
    Say("no window");
    QCoreApplication::exit(1);
  });
}

Q_COREAPP_STARTUP_FUNCTION(AttachDriver)

}  // namespace quarn::test

int main(int argc, char** argv) {
  return quarn::RunQuarn610(argc, argv);
}
