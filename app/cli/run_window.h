#pragma once

#include <memory>

#include <QString>

#include "device/box_link.h"

namespace quarn {

struct WindowOptions {
  QString settingsFile;       // empty: Settings::DefaultPath()
  bool displayNamed = false;  // the command line chose a platform or display
};

// What the desktop knows the program by: its name and version, its menu
// entry (quarn610.desktop) and its icon, which the windows then carry.
void SetProgramIdentity();

// Opens the main window, which reads the box through `link`, and runs the
// event loop; returns the exit code. Reports plainly when there is no display.
int RunWindow(const WindowOptions& options, std::unique_ptr<BoxLink> link, int& argc, char** argv);

}  // namespace quarn
