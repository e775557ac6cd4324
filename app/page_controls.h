#pragma once

class QFrame;
class QPushButton;
class QString;
class QToolButton;
class QWidget;

namespace quarn {

// Controls shared by the two recorder pages.

// A bevel-less panel across the top of the page, 33 pixels high; the page
// gets a vertical layout, so whatever is added after it fills the rest.
QFrame* NewToolBar(QWidget* page);
// The page's Start/Stop button at 4, 4, its default button: Enter presses it.
QPushButton* NewStartButton(QWidget* parent, const QString& hint);
// The flat copy button at 80, 4 with the copy glyph and its hint.
QToolButton* NewCopyButton(QWidget* parent);

}  // namespace quarn
