#include "copy_glyph.h"

// STUB: to be implemented.
namespace quarn {
QPixmap CopyGlyph() { return QPixmap(20, 19); }
}  // namespace quarn
