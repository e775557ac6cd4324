#include "app/shared/copy_glyph.h"

#include <set>

#include <gtest/gtest.h>
#include <QImage>

namespace quarn {
namespace {

TEST(CopyGlyph, TwentyByNineteenOnATransparentBackground) {
  const QImage image = CopyGlyph().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(20, 19));
  EXPECT_TRUE(image.hasAlphaChannel());
  for (const QPoint corner : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 18), QPoint(19, 18)})
    EXPECT_EQ(qAlpha(image.pixel(corner)), 0);

  std::set<QRgb> colours;
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      EXPECT_EQ(qAlpha(p), 255);
      colours.insert(p);
      ++opaque;
    }
  }
  EXPECT_GT(opaque, 20 * 19 / 2);  // the pages fill most of the picture
  EXPECT_LE(colours.size(), 16u);
  EXPECT_TRUE(colours.count(qRgb(0, 0, 0)));
  EXPECT_TRUE(colours.count(qRgb(255, 255, 255)));
}

}  // namespace
}  // namespace quarn
