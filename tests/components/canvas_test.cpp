#include "components/canvas.h"

#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/image_compare.h"

namespace quarn {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

using PixelSet = std::set<std::pair<int, int>>;

QImage Blank(int w, int h, QRgb fill = kWhite) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

PixelSet PixelsNot(const QImage& img, QRgb background) {
  PixelSet s;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (line[x] != background) s.insert({x, y});
  }
  return s;
}

PixelSet LinePixels(int w, int h, int x0, int y0, int x1, int y1) {
  QImage img = Blank(w, h);
  Canvas c(&img);
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
  return PixelsNot(img, kWhite);
}

QImage Noise(int w, int h, unsigned seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  return img;
}

TEST(CanvasLine, SetsOnePixelPerMajorStepWithoutTheEndAndLeavesThePenThere) {
  struct Case {
    int x0, y0, x1, y1;
    PixelSet expected;
  };
  const std::vector<Case> cases = {
      {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
      {4, 1, 4, 4, {{4, 1}, {4, 2}, {4, 3}}},
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
      {4, 4, 1, 1, {{4, 4}, {3, 3}, {2, 2}}},
      {5, 1, 2, 4, {{5, 1}, {4, 2}, {3, 3}}},
      // Flat line with a tie at x = 2: the upper pixel, whichever end starts.
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
      {0, 1, 4, 0, {{0, 1}, {1, 1}, {2, 0}, {3, 0}}},
      // Steep line, the tie at y = 2 goes to the left pixel.
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
      {1, 4, 0, 0, {{1, 4}, {1, 3}, {0, 2}, {0, 1}}},
      {3, 3, 3, 3, {}},
  };
  for (const Case& c : cases) {
    QImage img = Blank(8, 8);
    Canvas canvas(&img);
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    EXPECT_EQ(PixelsNot(img, kWhite), c.expected)
        << "line " << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(canvas.PenPos(), QPoint(c.x1, c.y1));
  }
}

TEST(CanvasLine, SetsTheSamePixelsInBothDirections) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-5, 44);
  for (int i = 0; i < 500; ++i) {
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    PixelSet forward = LinePixels(40, 40, x0, y0, x1, y1);
    PixelSet backward = LinePixels(40, 40, x1, y1, x0, y0);
    if (x0 >= 0 && x0 < 40 && y0 >= 0 && y0 < 40) backward.insert({x0, y0});
    if (x1 >= 0 && x1 < 40 && y1 >= 0 && y1 < 40) forward.insert({x1, y1});
    if (x0 == x1 && y0 == y1) continue;
    ASSERT_EQ(forward, backward) << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

TEST(CanvasLine, ClipsToTheSameCropOfAnUnclippedLine) {
  // A 60x60 surface is the window at (200, 200) of a 460x460 one; the ends
  // lie up to 200 pixels beyond it.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-200, 259);
  for (int i = 0; i < 120; ++i) {
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    const PixelSet big = LinePixels(460, 460, x0 + 200, y0 + 200, x1 + 200, y1 + 200);
    PixelSet cropped;
    for (auto [x, y] : big)
      if (x >= 200 && x < 260 && y >= 200 && y < 260) cropped.insert({x - 200, y - 200});
    ASSERT_EQ(LinePixels(60, 60, x0, y0, x1, y1), cropped)
        << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

TEST(CanvasLine, ExtremeCoordinatesAreClippedExactly) {
  PixelSet row1, diagonal, column7;
  for (int i = 0; i < 16; ++i) {
    row1.insert({i, 1});
    diagonal.insert({i, i});
    column7.insert({7, i});
  }
  // True y at x = 0 is 2^31 / (2^32 - 1), just above one half: row 1.
  EXPECT_EQ(LinePixels(16, 16, INT_MIN, 0, INT_MAX, 1), row1);
  EXPECT_EQ(LinePixels(16, 16, INT_MAX, 1, INT_MIN, 0), row1);
  EXPECT_EQ(LinePixels(16, 16, INT_MIN, INT_MIN, INT_MAX, INT_MAX), diagonal);
  EXPECT_EQ(LinePixels(16, 16, -1000000000, -1000000000, 1000000000, 1000000000), diagonal);
  EXPECT_EQ(LinePixels(16, 16, 7, INT_MAX, 7, INT_MIN), column7);
  EXPECT_TRUE(LinePixels(16, 16, INT_MIN, INT_MAX, INT_MIN, INT_MIN).empty());
  EXPECT_TRUE(LinePixels(16, 16, INT_MIN, INT_MAX, INT_MAX, INT_MAX).empty());

  QImage img = Blank(16, 16);
  Canvas c(&img);
  c.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  c.FillRect(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  c.SetTextAlign(TA_CENTER);
  c.TextOut(INT_MAX, INT_MIN, QStringLiteral("W"));
  c.TextOutRotated(INT_MIN, INT_MAX, QStringLiteral("W"));
  c.MoveTo(INT_MIN, INT_MIN);
  c.LineTo(INT_MAX, INT_MIN);
  EXPECT_EQ(c.PenPos(), QPoint(INT_MAX, INT_MIN));
}

TEST(CanvasLine, NothingHappensWithoutASurface) {
  QImage none;
  Canvas c(&none);
  c.MoveTo(0, 0);
  c.LineTo(10, 10);
  c.Rectangle(0, 0, 5, 5);
  c.TextOut(0, 0, QStringLiteral("x"));
  c.TextOutRotated(0, 0, QStringLiteral("x"));
  EXPECT_EQ(c.PenPos(), QPoint(10, 10));
  Canvas unbound;
  unbound.LineTo(3, 3);
  EXPECT_GT(unbound.TextWidth(QStringLiteral("W")), 0);
}

TEST(CanvasPolyline, NeitherUsesNorMovesThePenPosition) {
  QImage img = Blank(10, 10);
  Canvas c(&img);
  c.MoveTo(9, 9);
  c.Polyline(1, 2, 5, 2);
  EXPECT_EQ(c.PenPos(), QPoint(9, 9));
  EXPECT_EQ(PixelsNot(img, kWhite), (PixelSet{{1, 2}, {2, 2}, {3, 2}, {4, 2}}));
}

TEST(CanvasXor, DrawingTwiceRestoresThePictureBitForBit) {
  const QImage original = Noise(64, 48, 3);
  QImage img = original;
  Canvas c(&img);
  c.Pen.Mode = pmXor;
  c.Pen.Color = Rgb(0x12, 0xF0, 0x5A);
  c.Brush.Color = clAqua;
  auto draw = [&] {
    // A closed diamond: each segment starts where the last one's left-out end is.
    c.Polyline(20, 10, 24, 14);
    c.Polyline(24, 14, 20, 18);
    c.Polyline(20, 18, 16, 14);
    c.Polyline(16, 14, 20, 10);
    c.MoveTo(-30, 5);
    c.LineTo(90, 40);
    c.LineTo(3, -70);
    c.Rectangle(30, 20, 70, 60);
  };
  draw();
  EXPECT_TRUE(quarn::test::ImagesDiffer(img, original, QStringLiteral("xor_once")));
  // The diamond's outline pixels are XORed once each.
  const QRgb swapped = qRgb(0x12, 0xF0, 0x5A) & 0xFFFFFF;
  EXPECT_EQ(img.pixel(20, 10), original.pixel(20, 10) ^ swapped);
  EXPECT_EQ(img.pixel(24, 14), original.pixel(24, 14) ^ swapped);
  draw();
  EXPECT_TRUE(quarn::test::ImagesEqual(img, original, QStringLiteral("xor_twice")));
}

TEST(CanvasRectangle, RightAndBottomEdgesAreExclusive) {
  QImage img = Blank(10, 10);
  Canvas c(&img);
  c.Pen.Color = clBlack;
  c.Brush.Color = Rgb(255, 0, 0);
  c.Rectangle(2, 3, 7, 8);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      QRgb want = kWhite;
      if (x >= 2 && x < 7 && y >= 3 && y < 8) {
        const bool edge = x == 2 || x == 6 || y == 3 || y == 7;
        want = edge ? kBlack : qRgb(255, 0, 0);
      }
      ASSERT_EQ(img.pixel(x, y), want) << x << "," << y;
    }
  }
  QImage filled = Blank(10, 10);
  Canvas f(&filled);
  f.Brush.Color = clBlack;
  f.FillRect(8, 9, 1, 2);  // corners in any order
  PixelSet want;
  for (int y = 2; y < 9; ++y)
    for (int x = 1; x < 8; ++x) want.insert({x, y});
  EXPECT_EQ(PixelsNot(filled, kWhite), want);
}

// Bounding box of the pixels that differ from the background.
QRect Extent(const QImage& img, QRgb background) {
  QRect r;
  for (auto [x, y] : PixelsNot(img, background)) r |= QRect(x, y, 1, 1);
  return r;
}

struct TextShot {
  QRect box;     // the opaque background
  QRect glyphs;  // where the font colour landed
};

TextShot ShootText(unsigned align, bool rotated, const QString& text = QStringLiteral("Hg8")) {
  QImage img = Blank(120, 120);
  Canvas c(&img);
  c.Font.Name = QStringLiteral("Arial");
  c.Font.Height = 16;
  c.Font.Color = clBlack;
  c.Brush.Color = Rgb(255, 0, 0);
  c.SetTextAlign(align);
  if (rotated)
    c.TextOutRotated(60, 60, text);
  else
    c.TextOut(60, 60, text);
  TextShot shot;
  shot.box = Extent(img, kWhite);
  QRect glyphs;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == kBlack) glyphs |= QRect(x, y, 1, 1);
  shot.glyphs = glyphs;
  return shot;
}

TEST(CanvasText, AlignmentPlacesTheOpaqueBoxAroundTheAnchor) {
  QImage probe(1, 1, QImage::Format_RGB32);
  Canvas m(&probe);
  m.Font.Name = QStringLiteral("Arial");
  m.Font.Height = 16;
  const QString text = QStringLiteral("Hg8");
  const int w = m.TextWidth(text);
  const int h = m.TextHeight(text);
  const int ascent = QFontMetrics(ToQFont(m.Font)).ascent();
  ASSERT_GT(w, 10);
  ASSERT_GE(h, 16);
  struct Case {
    unsigned align;
    QRect box;
  };
  const Case cases[] = {
      {TA_LEFT | TA_TOP, QRect(60, 60, w, h)},
      {TA_CENTER, QRect(60 - w / 2, 60, w, h)},
      {TA_RIGHT | TA_BASELINE, QRect(60 - w, 60 - ascent, w, h)},
      {TA_CENTER | TA_BOTTOM, QRect(60 - w / 2, 60 - h, w, h)},
  };
  for (const Case& c : cases) {
    const TextShot shot = ShootText(c.align, false);
    EXPECT_EQ(shot.box, c.box) << "align " << c.align;
    // The glyphs sit in the box: "H" reaches from the cap height to the
    // baseline, "g" below it.
    EXPECT_TRUE(c.box.contains(shot.glyphs)) << "align " << c.align;
    EXPECT_GT(shot.glyphs.width(), w / 2);
    EXPECT_GE(shot.glyphs.bottom(), c.box.top() + ascent);
    EXPECT_LT(shot.glyphs.top(), c.box.top() + ascent - h / 3);
  }
}

TEST(CanvasText, RotatedTextIsTheUprightTextTurnedUpward) {
  for (unsigned align :
       {TA_LEFT | TA_TOP, TA_CENTER, TA_RIGHT | TA_BASELINE, TA_CENTER | TA_BOTTOM}) {
    QImage upright = Blank(120, 120);
    QImage turned = Blank(120, 120);
    for (QImage* img : {&upright, &turned}) {
      Canvas c(img);
      c.Font.Name = QStringLiteral("Arial");
      c.Font.Height = 16;
      c.Font.Color = clBlack;
      c.Brush.Color = Rgb(255, 0, 0);
      c.SetTextAlign(align);
      if (img == &upright)
        c.TextOut(60, 60, QStringLiteral("Fy7"));
      else
        c.TextOutRotated(60, 60, QStringLiteral("Fy7"));
    }
    // Upright pixel (60 + u, 60 + v) lands on (60 + v, 59 - u).
    int compared = 0;
    for (int v = -40; v < 40; ++v) {
      for (int u = -40; u < 40; ++u) {
        ASSERT_EQ(turned.pixel(60 + v, 59 - u), upright.pixel(60 + u, 60 + v))
            << "align " << align << " at u=" << u << " v=" << v;
        ++compared;
      }
    }
    EXPECT_GT(PixelsNot(turned, kWhite).size(), 100u);
    EXPECT_EQ(compared, 6400);
  }
  // With TA_CENTER | TA_BOTTOM, as the Y caption uses it, the text lies just
  // left of the anchor, centred on its row.
  const TextShot shot = ShootText(TA_CENTER | TA_BOTTOM, true);
  EXPECT_EQ(shot.box.right(), 59);
  EXPECT_GT(shot.box.height(), shot.box.width());
  EXPECT_LE(std::abs(shot.box.center().y() - 60), 1);
}

TEST(CanvasText, EmptyTextDrawsNothing) {
  QImage img = Blank(20, 20);
  Canvas c(&img);
  c.Brush.Color = clBlack;
  c.TextOut(5, 5, QString());
  c.TextOutRotated(5, 5, QString());
  EXPECT_TRUE(PixelsNot(img, kWhite).empty());
}

}  // namespace
}  // namespace quarn
