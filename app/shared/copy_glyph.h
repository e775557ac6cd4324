#pragma once

#include <QPixmap>

namespace quarn {

// The 20 x 19 picture of two overlapping pages on the copy buttons, with a
// transparent background.
QPixmap CopyGlyph();

}  // namespace quarn
