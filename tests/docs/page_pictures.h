#pragma once

#include <vector>

#include <QImage>
#include <QString>

namespace quarn {

// One picture of the user guide: its file name without ".png" and the
// pixels the program shows.
struct GuidePicture {
  QString name;
  QImage image;
};

// Renders the window's pictures for the README and the user guide: the
// three pages on constant readings, a time and an XY recording of the demo
// signal, and the chart's context menu. Everything runs on a simulated box
// and a hand-set clock, so the pixels are the same on every run. Needs a
// QApplication; installs its own line driver and clock while it runs.
// With qtGerman the German pages carry Qt's own German as well (the menu's
// "Strg+S"), as the program shows them where the system has it; the
// committed pictures are without.
std::vector<GuidePicture> RenderGuidePictures(bool qtGerman = false);

}  // namespace quarn
