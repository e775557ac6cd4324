#include <gtest/gtest.h>
#include <QFont>
#include <QFontInfo>

#include "components/colors.h"
#include "components/fonts.h"

namespace quarn {
namespace {

TEST(ResolveColor, ReadsRedFromTheLowByte) {
  const QPalette palette;
  EXPECT_EQ(ResolveColor(0x0000FF, palette), qRgb(255, 0, 0));
  EXPECT_EQ(ResolveColor(clAqua, palette), qRgb(0, 255, 255));
  EXPECT_EQ(ResolveColor(clYellow, palette), qRgb(255, 255, 0));
  EXPECT_EQ(ResolveColor(clNavy, palette), qRgb(0, 0, 128));
  EXPECT_EQ(ResolveColor(0x80FFFF, palette), qRgb(255, 255, 128));
  EXPECT_EQ(ResolveColor(Rgb(1, 2, 3), palette), qRgb(1, 2, 3));
}

TEST(ResolveColor, SystemColoursComeFromThePalette) {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
  palette.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
  palette.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
  palette.setColor(QPalette::Active, QPalette::Dark, QColor(10, 11, 12));
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(13, 14, 15));
  EXPECT_EQ(ResolveColor(clWindow, palette), qRgb(1, 2, 3));
  EXPECT_EQ(ResolveColor(clWindowText, palette), qRgb(4, 5, 6));
  EXPECT_EQ(ResolveColor(clBtnFace, palette), qRgb(7, 8, 9));
  EXPECT_EQ(ResolveColor(clBtnShadow, palette), qRgb(10, 11, 12));
  EXPECT_EQ(ResolveColor(clInactiveCaption, palette), qRgb(10, 11, 12));
  EXPECT_EQ(ResolveColor(clActiveCaption, palette), qRgb(13, 14, 15));
  // An index the system does not have reads as black.
  EXPECT_EQ(ResolveColor(SystemColor(200), palette), qRgb(0, 0, 0));
  for (int i = 0; i <= 30; ++i) EXPECT_EQ(qAlpha(ResolveColor(SystemColor(i), palette)), 255);
}

TEST(Fonts, OldFaceNamesResolveToLiberationSans) {
  InstallFontSubstitutions();
  for (const char* name : {"MS Sans Serif", "ARIAL", "Arial"}) {
    EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(name))).family(),
              QStringLiteral("Liberation Sans"))
        << name;
  }
}

}  // namespace
}  // namespace quarn
