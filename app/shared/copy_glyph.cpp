#include "app/shared/copy_glyph.h"

#include <array>

#include <QImage>

namespace quarn {

namespace {

// Two sheets of paper, the front one lower right over the back one; the
// ruled lines stand for text. '.' is the transparent background.
constexpr int kWidth = 20;
constexpr int kHeight = 19;
constexpr std::array<const char*, kHeight> kPicture{
    "....................",  //
    ".KKKKKKKKKK.........",  //
    ".KWWWWWWWWK.........",  //
    ".KWNNNNNWWK.........",  //
    ".KWWWWWWWWK.........",  //
    ".KWNNNNKKKKKKKKKKK..",  //
    ".KWWWWWKWWWWWWWWWK..",  //
    ".KWNNNNKWNNNNNNNWK..",  //
    ".KWWWWWKWWWWWWWWWK..",  //
    ".KWNNNNKWNNNNNWWWK..",  //
    ".KWWWWWKWWWWWWWWWK..",  //
    ".KWNNNNKWNNNNNNNWK..",  //
    ".KWWWWWKWWWWWWWWWK..",  //
    ".KKKKKKKWNNNNNNWWK..",  //
    ".......KWWWWWWWWWK..",  //
    ".......KWNNNNNNNWK..",  //
    ".......KWWWWWWWWWK..",  //
    ".......KKKKKKKKKKK..",  //
    "....................",  //
};

// Colours of the classic 16-colour palette.
QRgb PixelColour(char c) {
  switch (c) {
    case 'K':
      return qRgb(0, 0, 0);
    case 'W':
      return qRgb(255, 255, 255);
    case 'N':
      return qRgb(0, 0, 128);
    default:
      return qRgba(0, 0, 0, 0);
  }
}

}  // namespace

QPixmap CopyGlyph() {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, PixelColour(kPicture[y][x]));
  }
  return QPixmap::fromImage(image);
}

}  // namespace quarn
