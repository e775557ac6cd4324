#pragma once

class QFrame;
class QToolButton;
class QWidget;

namespace quarn {

// Controls shared by the two recorder pages.

// A bevel-less panel across the top of the page, 33 pixels high; the page
// gets a vertical layout, so whatever is added after it fills the rest.
QFrame* NewToolBar(QWidget* page);
// The flat copy button at 80, 4 with the copy glyph and its hint.
QToolButton* NewCopyButton(QWidget* parent);

}  // namespace quarn
