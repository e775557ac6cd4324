#pragma once

#include <QString>

namespace quarn {

struct WindowOptions {
  QString settingsFile;       // empty: Settings::DefaultPath()
  bool displayNamed = false;  // the command line chose a platform or display
};

// What the desktop knows the program by: its name and version, its menu
// entry (quarn610.desktop) and its icon, which the windows then carry.
void SetProgramIdentity();

// Opens the main window on the line driver already installed and runs the
// event loop; returns the exit code. Reports plainly when there is no display.
int RunWindow(const WindowOptions& options, int& argc, char** argv);

}  // namespace quarn
