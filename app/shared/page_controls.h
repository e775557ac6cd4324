#pragma once

#include <initializer_list>

class QWidget;

namespace quarn {

// The page in the button-face colour, as the opaque title label expects.
void SetPageBackground(QWidget* page);

// Tab goes through the controls in the order given.
void SetTabOrder(std::initializer_list<QWidget*> controls);

}  // namespace quarn
