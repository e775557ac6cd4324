#pragma once

#include <cstdint>
#include <optional>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QString>

#include "components/colors.h"

namespace quarn {

enum TPenMode { pmCopy, pmXor };

// Text alignment flags, as the charts and the meter set them.
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

struct TPen {
  TColor Color = clBlack;
  TPenMode Mode = pmCopy;
};

// Always solid.
struct TBrush {
  TColor Color = clWhite;
};

struct TFont {
  QString Name = QStringLiteral("MS Sans Serif");
  int Height = 11;  // pixels
  TColor Color = clWindowText;
  bool Bold = false;
  bool Italic = false;
};

// The Qt font for a TFont: pixel size, no antialiasing (the old faces were
// drawn in two colours), full hinting, so text is crisp and deterministic.
QFont ToQFont(const TFont& font);

// Where a text box of the given size lands for an anchor under a text
// alignment, in the text's own frame: left and top edge relative to the anchor.
struct TextBox {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int Ascent = 0;
};
TextBox AlignTextBox(unsigned align, int width, int height, int ascent);

// A GDI-like drawing surface over a QImage (Format_RGB32): one-pixel lines
// that leave out their end pixel, copy and XOR pen modes, rectangles with
// exclusive right and bottom edges, opaque text under a text alignment.
// Everything is clipped to the image; no coordinate makes it misbehave.
class Canvas {
 public:
  explicit Canvas(QImage* target = nullptr) : target_(target) {}

  void SetPalette(const QPalette& palette) { palette_ = palette; }
  const QPalette& Palette() const { return palette_; }
  QRgb Resolve(TColor color) const { return ResolveColor(color, palette_); }

  TPen Pen;
  TBrush Brush;
  TFont Font;

  void MoveTo(int x, int y) { pos_ = QPoint(x, y); }
  // Line from the pen position to (x, y) without its end pixel; the pen
  // position ends on (x, y).
  void LineTo(int x, int y);
  QPoint PenPos() const { return pos_; }
  // Two-point polyline: neither uses nor moves the pen position.
  void Polyline(int x1, int y1, int x2, int y2);
  // Outline in the pen colour, inside in the brush colour, both under the pen
  // mode; right and bottom edges exclusive.
  void Rectangle(int x1, int y1, int x2, int y2);
  // Brush only, always copied; right and bottom edges exclusive.
  void FillRect(int x1, int y1, int x2, int y2);

  void SetTextAlign(unsigned flags) { align_ = flags; }
  // Text in the font colour on an opaque background in the brush colour.
  void TextOut(int x, int y, const QString& text);
  // The same, turned 90 degrees counter-clockwise (runs upward); the
  // alignment holds in the turned frame, as for a font of escapement 900.
  void TextOutRotated(int x, int y, const QString& text);
  int TextWidth(const QString& text) const;
  // Ascent plus descent of the font, whatever the text.
  int TextHeight(const QString& text) const;

 private:
  void Line(int x0, int y0, int x1, int y1);
  void Fill(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, QRgb color,
            bool xorMode);
  const QFontMetrics& Metrics() const;
  TextBox BoxFor(const QString& text) const;

  QImage* target_;
  QPalette palette_;
  QPoint pos_;
  unsigned align_ = TA_LEFT | TA_TOP;
  // Font and metrics of the last font asked for; measuring is the costly part
  // of text output.
  mutable TFont cachedFont_;
  mutable std::optional<QFont> qfont_;
  mutable std::optional<QFontMetrics> metrics_;
};

}  // namespace quarn
