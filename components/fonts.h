#pragma once

namespace quarn {

// Makes the old face names resolve to installed, metric-compatible faces:
// "MS Sans Serif" (which fontconfig leaves on DejaVu Sans) and "Arial" go to
// Liberation Sans. Call once after the QApplication exists.
void InstallFontSubstitutions();

}  // namespace quarn
