#pragma once

#include <QString>

namespace quarn {

struct WindowOptions {
  QString settingsFile;  // empty: Settings::DefaultPath()
};

// Opens the main window on the line driver already installed and runs the
// event loop; returns the exit code. Reports plainly when there is no display.
int RunWindow(const WindowOptions& options, int& argc, char** argv);

}  // namespace quarn
