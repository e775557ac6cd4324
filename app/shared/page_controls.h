#pragma once

class QWidget;

namespace quarn {

// The page in the button-face colour, as the opaque title label expects.
void SetPageBackground(QWidget* page);

}  // namespace quarn
