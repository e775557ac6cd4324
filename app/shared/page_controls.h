#pragma once

#include <QString>

class QFrame;
class QPushButton;
class QToolButton;
class QWidget;

namespace quarn {

// Controls shared by the pages.

// The page in the button-face colour, as the opaque title label expects.
void SetPageBackground(QWidget* page);

// A bevel-less panel across the top of the page, 33 pixels high; the page
// gets a vertical layout, so whatever is added after it fills the rest.
QFrame* NewToolBar(QWidget* page);
// A recorder runs while its Start/Stop button reads kStopCaption.
inline const QString kStartCaption = QStringLiteral("&Start");
inline const QString kStopCaption = QStringLiteral("&Stop");

// The page's Start/Stop button at 4, 4, its default button: Enter presses it.
QPushButton* NewStartButton(QWidget* parent, const QString& hint);
// The flat copy button at 80, 4 with the copy glyph and its hint.
QToolButton* NewCopyButton(QWidget* parent);

}  // namespace quarn
