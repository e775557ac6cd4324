#pragma once

#include <array>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QString>

#include "app/language/language.h"
#include "device/box_link.h"
#include "device/box_port.h"

class QWidget;

namespace quarn {

struct WindowOptions {
  QString settingsFile;              // empty: Settings::DefaultPath()
  bool displayNamed = false;         // the command line chose a platform or display
  std::optional<Language> language;  // none: the settings file, else the desktop
  // What the port buttons open: COM1..COM3, with their settle times.
  std::array<BoxPort, kBoxPortCount> ports = BoxPorts();
};

// What the desktop knows the program by: its name and version and its menu
// entry (quarn610.desktop).
void SetProgramIdentity();
// The program's icon in each of its sizes, from the program's resources;
// decoding them needs no application object, so another thread may.
std::vector<QImage> IconPictures();
// The icon the windows carry.
void SetProgramIcon(const std::vector<QImage>& pictures);
// The same once window has painted for the first time, so that handing the
// pictures to the window system does not hold up the window.
void SetIconAfterFirstPaint(QWidget& window, std::future<std::vector<QImage>> pictures);

// The window's language: the command line's, else the settings file's
// "Language" (de or en), else the desktop's.
Language WindowLanguage(const WindowOptions& options);

// Opens the main window, which reads the box through `link`, and runs the
// event loop; returns the exit code. Reports plainly when there is no display.
int RunWindow(const WindowOptions& options, std::unique_ptr<BoxLink> link, int& argc, char** argv);

}  // namespace quarn
