#include "components/analog_meter.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include <QPalette>

#include <gtest/gtest.h>

#include "tests/support/image_compare.h"

namespace quarn {
namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr TColor kFace = 0xE0F0FF;  // distinct from every other colour used
constexpr TColor kBand = 0x404080;
constexpr TColor kNeedle = 0x0000FF;
const QRgb kFaceRgb = qRgb(0xFF, 0xF0, 0xE0);
const QRgb kNeedleRgb = qRgb(0xFF, 0, 0);
const QRgb kTextRgb = qRgb(0, 0x60, 0);

// A meter at the overview's size with fixed, palette-independent colours.
class AnalogMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Text in its own colour, so that glyphs and black ticks can be told apart.
    QPalette palette = meter.palette();
    palette.setColor(QPalette::Text, QColor(kTextRgb));
    meter.setPalette(palette);
    meter.resize(185, 129);
    meter.SetFaceColor(kFace);
    meter.SetBandColor(kBand);
    meter.SetNeedleColor(kNeedle);
    meter.SetMax(1024);
    meter.SetMinorTicks(0);
  }
  QRgb At(int x, int y) const { return meter.Surface().pixel(x, y); }

  AnalogMeter meter;
};

TEST(MeterGeometry, WorkedSizes) {
  struct Case {
    int w, h, baseLength, faceHeight, pivotY, pivotX, needleLength;
  };
  for (const Case& c :
       {Case{185, 129, 157, 87, 122, 92, -106}, Case{190, 145, 167, 92, 130, 95, -113}}) {
    const MeterGeometry g = MeterGeometryFor(c.w, c.h);
    EXPECT_EQ(g.baseLength, c.baseLength);
    EXPECT_EQ(g.faceHeight, c.faceHeight);
    EXPECT_EQ(g.pivotY, c.pivotY);
    EXPECT_EQ(g.pivotX, c.pivotX);
    EXPECT_EQ(g.needleLength, c.needleLength);
  }
}

TEST(MeterGeometry, TickAndLabelPointsAt185x129) {
  const MeterGeometry g = MeterGeometryFor(185, 129);
  struct Case {
    double angle;
    QPoint inner, outer, label;
  };
  for (const Case& c :
       {Case{45, {28, 58}, {17, 47}, {10, 40}}, Case{90, {92, 31}, {92, 16}, {92, 5}},
        Case{135, {156, 58}, {167, 47}, {174, 40}}}) {
    EXPECT_EQ(g.PointAt(c.angle, 0.86), c.inner) << c.angle;
    EXPECT_EQ(g.PointAt(c.angle, 1.0), c.outer) << c.angle;
    EXPECT_EQ(g.PointAt(c.angle, 1.1), c.label) << c.angle;
  }
  EXPECT_EQ(g.PointAt(NeedleAngle(0, 1024), 1.0), QPoint(17, 47));
  EXPECT_DOUBLE_EQ(NeedleAngle(1023, 1024), 45 + 90.0 * 1023 / 1024);
  EXPECT_EQ(g.PointAt(NeedleAngle(1023, 1024), 1.0), QPoint(167, 47));
  EXPECT_DOUBLE_EQ(NeedleAngle(2 * 255, 255), 225);
}

TEST(MeterGeometry, InitialSizePoints) {
  const MeterGeometry g = MeterGeometryFor(190, 145);
  EXPECT_EQ(g.PointAt(90, 1.0), QPoint(95, 130 - 113));
  EXPECT_EQ(g.PointAt(45, 1.0), QPoint(95 - 80, 130 - 80));  // 113 / sqrt 2 = 79.9
}

TEST_F(AnalogMeterTest, TicksNeedleFaceAndBandAtTheWorkedPixels) {
  meter.SetScale(QStringLiteral(";;;;;;;;;;"));  // ten separators, no label text
  // The 90-degree tick from (92, 31) up to (92, 16), end pixel left out.
  for (int y = 17; y <= 31; ++y) EXPECT_EQ(At(92, y), kBlack) << y;
  EXPECT_EQ(At(92, 16), kFaceRgb);
  EXPECT_EQ(At(92, 32), kFaceRgb);
  // The 135-degree tick from (156, 58) to (167, 47).
  for (int k = 0; k < 11; ++k) EXPECT_EQ(At(156 + k, 58 - k), kBlack) << k;
  EXPECT_EQ(At(167, 47), kFaceRgb);
  // Value 0: the needle runs from the pivot (92, 122) to (17, 47), over the
  // 45-degree tick, and shows above the band only.
  for (int y = 48; y <= 86; ++y) EXPECT_EQ(At(y - 30, y), kNeedleRgb) << y;
  EXPECT_EQ(At(17, 47), kFaceRgb);
  // Face rows 0..86, band rows 87..128.
  EXPECT_EQ(At(0, 0), kFaceRgb);
  EXPECT_EQ(At(184, 86), kFaceRgb);
  const QRgb band = qRgb(0x80, 0x40, 0x40);
  EXPECT_EQ(At(0, 87), band);
  EXPECT_EQ(At(184, 128), band);
  EXPECT_EQ(At(92, 100), band);  // the pivot and the needle's foot are covered

  meter.SetValue(1023);
  for (int y = 48; y <= 86; ++y) EXPECT_EQ(At(214 - y, y), kNeedleRgb) << y;
  for (int y = 48; y <= 58; ++y) EXPECT_EQ(At(y - 30, y), kBlack) << y;  // only the tick left
  for (int y = 59; y <= 86; ++y) EXPECT_EQ(At(y - 30, y), kFaceRgb) << y;
  EXPECT_TRUE(quarn::test::MatchesReference(meter.Surface(), QStringLiteral("anal_ticks_185x129")));
}

TEST_F(AnalogMeterTest, MinorTicksDivideEachIntervalAndStopAtTheRightEnd) {
  meter.SetScale(QStringLiteral(";;;;;;;;;;"));
  meter.SetValue(-1024);  // needle out of the way, under the band
  const QImage none = meter.Surface();
  meter.SetMinorTicks(1);
  // n = 10: one minor tick half way between 45 and 54 degrees, from k = 0.92 to 0.86.
  const MeterGeometry g = MeterGeometryFor(185, 129);
  const QPoint outer = g.PointAt(49.5, 0.92);
  EXPECT_EQ(At(outer.x(), outer.y()), kBlack);
  EXPECT_EQ(none.pixel(outer.x(), outer.y()), kFaceRgb);
  // Exactly ten minor ticks, half way through each interval, and none after
  // the tick at 135 degrees (one there would lie at 139.5, inside x < 167).
  QImage expected = none.copy();
  Canvas c(&expected);
  c.Pen.Color = clBlack;
  for (int i = 0; i < 10; ++i) {
    const double a = 9.0 * i + 45 + 4.5;
    const QPoint from = g.PointAt(a, 0.92), to = g.PointAt(a, 0.86);
    c.MoveTo(from.x(), from.y());
    c.LineTo(to.x(), to.y());
  }
  EXPECT_TRUE(quarn::test::ImagesEqual(meter.Surface(), expected, QStringLiteral("anal_minor")));
}

// Glyph pixels (font colour) inside a window of the face.
int GlyphPixels(const QImage& img, QRect area, QRgb text) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.pixel(x, y) == text) ++count;
  return count;
}

TEST_F(AnalogMeterTest, LabelsAreCentredOnTheirPointsWithTheirTopThere) {
  meter.SetScale(QStringLiteral("-5;-4;-3;-2;-1;0;1;2;3;4;5"));
  const QImage& img = meter.Surface();
  const QRgb text = kTextRgb;
  // "0" at (92, 5): its glyph pixels straddle x = 92 and start below row 5.
  QRect zero;
  for (int y = 0; y < 16; ++y)
    for (int x = 80; x < 105; ++x)
      if (img.pixel(x, y) == text) zero |= QRect(x, y, 1, 1);
  ASSERT_FALSE(zero.isEmpty());
  EXPECT_LE(std::abs(zero.left() + zero.right() - 2 * 92), 2);
  EXPECT_GE(zero.top(), 5);
  EXPECT_LE(zero.top(), 8);
  // "-5" centred on x = 10 and "5" on x = 174, tops at y = 40.
  QRect left, right;
  for (int y = 40; y < 56; ++y) {
    for (int x = 0; x < 18; ++x)
      if (img.pixel(x, y) == text) left |= QRect(x, y, 1, 1);
    for (int x = 167; x < 185; ++x)
      if (img.pixel(x, y) == text) right |= QRect(x, y, 1, 1);
  }
  EXPECT_LE(std::abs(left.left() + left.right() - 20), 2);
  EXPECT_LE(std::abs(right.left() + right.right() - 2 * 174), 2);
  EXPECT_GE(left.top(), 40);
  EXPECT_LE(left.top(), 43);
  // Caption "Volt" below the arc, top at 67, and the value "0" in the band, top at 107.
  EXPECT_GT(GlyphPixels(img, QRect(70, 67, 45, 13), text), 10);
  EXPECT_EQ(GlyphPixels(img, QRect(0, 55, 185, 12), text), 0);
  EXPECT_GT(GlyphPixels(img, QRect(85, 107, 15, 13), text), 5);
  EXPECT_EQ(GlyphPixels(img, QRect(0, 87, 185, 20), text), 0);
  EXPECT_TRUE(quarn::test::MatchesReference(img, QStringLiteral("anal_overview_185x129")));
}

TEST_F(AnalogMeterTest, ScaleWithoutSeparatorLabelsBothEndsAndEmptyPiecesStayBlank) {
  const QRgb text = kTextRgb;
  const QRect leftLabel(0, 40, 25, 14), midLabel(80, 5, 25, 12), rightLabel(160, 40, 25, 14);
  meter.SetMinorTicks(1);
  meter.SetScale(QStringLiteral("abc"));
  const QImage& img = meter.Surface();
  EXPECT_GT(GlyphPixels(img, leftLabel, text), 5);
  EXPECT_GT(GlyphPixels(img, rightLabel, text), 5);
  EXPECT_EQ(GlyphPixels(img, midLabel, text), 0);
  // n = 1: no major tick at 90 degrees, a single minor tick there (rows 24..30).
  EXPECT_EQ(At(92, 20), kFaceRgb);
  for (int y = 24; y <= 30; ++y) EXPECT_EQ(At(92, y), kBlack) << y;
  EXPECT_EQ(At(92, 31), kFaceRgb);

  // "1;;3;": four ticks, labels "1", "", "3", "".
  meter.SetScale(QStringLiteral("1;;3;"));
  const MeterGeometry g = MeterGeometryFor(185, 129);
  auto labelArea = [&](int i) {
    const QPoint p = g.PointAt(90.0 * i / 3 + 45, 1.1);
    return QRect(p.x() - 8, p.y(), 17, 13);
  };
  EXPECT_GT(GlyphPixels(img, labelArea(0), text), 3);
  EXPECT_EQ(GlyphPixels(img, labelArea(1), text), 0);
  EXPECT_GT(GlyphPixels(img, labelArea(2), text), 3);
  EXPECT_EQ(GlyphPixels(img, labelArea(3), text), 0);
  EXPECT_EQ(meter.Scale(), QStringLiteral("1;;3;"));  // painting works on a copy
}

TEST_F(AnalogMeterTest, RejectedWritesLeaveTheMeterUnchangedAndUnpainted) {
  meter.SetScale(QStringLiteral("0;5;10"));
  meter.SetMinorTicks(4);
  const QImage before = meter.Surface().copy();
  const int paints = meter.PaintCount();
  struct Write {
    const char* what;
    std::function<void(AnalogMeter&)> write;
  };
  const std::vector<Write> writes = {
      {"Max 1", [](AnalogMeter& m) { m.SetMax(1); }},
      {"Max 0", [](AnalogMeter& m) { m.SetMax(0); }},
      {"Max -7", [](AnalogMeter& m) { m.SetMax(-7); }},
      {"Minor -1", [](AnalogMeter& m) { m.SetMinorTicks(-1); }},
      {"Minor 11", [](AnalogMeter& m) { m.SetMinorTicks(11); }},
      {"Scale of two", [](AnalogMeter& m) { m.SetScale(QStringLiteral("1;")); }},
      {"Scale of one", [](AnalogMeter& m) { m.SetScale(QStringLiteral("5")); }},
      {"Scale empty", [](AnalogMeter& m) { m.SetScale(QString()); }},
      {"same Value", [](AnalogMeter& m) { m.SetValue(0); }},
      {"same Max", [](AnalogMeter& m) { m.SetMax(1024); }},
      {"same Minor", [](AnalogMeter& m) { m.SetMinorTicks(4); }},
      {"same Scale", [](AnalogMeter& m) { m.SetScale(QStringLiteral("0;5;10")); }},
      {"same Caption", [](AnalogMeter& m) { m.SetCaption(QStringLiteral("Volt")); }},
      {"same colour", [](AnalogMeter& m) { m.SetFaceColor(kFace); }},
  };
  for (const Write& w : writes) {
    w.write(meter);
    EXPECT_EQ(meter.PaintCount(), paints) << w.what;
  }
  EXPECT_EQ(meter.Max(), 1024);
  EXPECT_EQ(meter.MinorTicks(), 4);
  EXPECT_EQ(meter.Scale(), QStringLiteral("0;5;10"));
  EXPECT_TRUE(quarn::test::ImagesEqual(meter.Surface(), before, QStringLiteral("anal_rejected")));
}

TEST_F(AnalogMeterTest, AcceptedWritesPaintBeforeTheSetterReturns) {
  meter.SetValue(1);
  const std::vector<std::function<void(AnalogMeter&)>> writes = {
      [](AnalogMeter& m) { m.SetMax(2); },
      [](AnalogMeter& m) { m.SetMinorTicks(10); },
      [](AnalogMeter& m) { m.SetMinorTicks(0); },
      [](AnalogMeter& m) { m.SetScale(QStringLiteral("abc")); },
      [](AnalogMeter& m) { m.SetCaption({}); },
      [](AnalogMeter& m) { m.SetValue(0); },
      [](AnalogMeter& m) { m.SetBandColor(clBlack); },
      [](AnalogMeter& m) { m.SetNeedleColor(clWhite); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const QImage before = meter.Surface().copy();
    const int paints = meter.PaintCount();
    writes[i](meter);
    EXPECT_EQ(meter.PaintCount(), paints + 1) << i;
    EXPECT_NE(meter.Surface(), before) << i;
    EXPECT_FALSE(meter.IsDirty());
  }
}

// Set up in a batch, the meter paints once, when the outermost batch ends,
// the same picture as property by property; a batch that changed nothing
// paints nothing.
TEST_F(AnalogMeterTest, ABatchOfWritesPaintsOnceAtItsEnd) {
  const int max = meter.Max();
  const QString scale = meter.Scale();
  const int value = meter.Value();
  meter.SetMax(1024);
  meter.SetScale(QStringLiteral("-5;0;5"));
  meter.SetValue(700);
  const QImage oneByOne = meter.Surface().copy();
  meter.SetMax(max);
  meter.SetScale(scale);
  meter.SetValue(value);

  const int paints = meter.PaintCount();
  {
    const GraphicControl::PaintBatch outer(meter);
    meter.SetMax(1024);
    {
      const GraphicControl::PaintBatch inner(meter);
      meter.SetScale(QStringLiteral("-5;0;5"));
    }
    meter.SetValue(700);
    EXPECT_EQ(meter.PaintCount(), paints);
  }
  EXPECT_EQ(meter.PaintCount(), paints + 1);
  EXPECT_EQ(meter.Surface(), oneByOne);
  {
    const GraphicControl::PaintBatch unchanged(meter);
    meter.SetValue(700);
  }
  EXPECT_EQ(meter.PaintCount(), paints + 1);
  meter.SetValue(1);  // outside a batch, at once again
  EXPECT_EQ(meter.PaintCount(), paints + 2);
}

TEST_F(AnalogMeterTest, ValueBeyondMaxTurnsTheNeedleUnderTheBand) {
  meter.SetMax(255);
  meter.SetValue(510);  // 225 degrees: down and to the right
  for (int y = 0; y < 87; ++y)
    for (int x = 0; x < 185; ++x) ASSERT_NE(At(x, y), kNeedleRgb) << x << "," << y;
  meter.SetValue(-2147483647 - 1);  // no overflow for the extreme values
  meter.SetValue(2147483647);
  EXPECT_EQ(meter.Value(), 2147483647);
}

TEST(AnalogMeterCreate, InitialStateAndAPaintWithoutSize) {
  AnalogMeter meter;
  EXPECT_EQ(meter.size(), QSize(190, 145));
  EXPECT_EQ(meter.FaceColor(), clWindow);
  EXPECT_EQ(meter.BandColor(), clInactiveCaption);
  EXPECT_EQ(meter.NeedleColor(), clBlack);
  EXPECT_EQ(meter.Value(), 0);
  EXPECT_EQ(meter.Max(), 255);
  EXPECT_EQ(meter.MinorTicks(), 1);
  EXPECT_EQ(meter.Scale(), QStringLiteral("0;1;2;3;4;5"));
  EXPECT_EQ(meter.Caption(), QStringLiteral("Volt"));
  EXPECT_EQ(meter.PaintCount(), 0);

  meter.SetValue(100);
  EXPECT_EQ(meter.Surface().size(), QSize(190, 145));
  // Default scale, five intervals: the minor tick at 90 degrees runs from
  // (95, 26) down to (95, 33), end left out; the face is clWindow.
  const QImage& img = meter.Surface();
  const QRgb face = meter.canvas().Resolve(clWindow);
  for (int y = 26; y <= 32; ++y) EXPECT_EQ(img.pixel(95, y), kBlack) << y;
  EXPECT_EQ(img.pixel(95, 25), face);
  EXPECT_EQ(img.pixel(95, 33), face);
  EXPECT_EQ(img.pixel(0, 91), face);
  EXPECT_EQ(img.pixel(0, 92), meter.canvas().Resolve(clInactiveCaption));
  EXPECT_TRUE(
      quarn::test::MatchesReference(meter.Surface(), QStringLiteral("anal_initial_190x145")));

  meter.resize(0, 0);
  meter.SetValue(5);
  EXPECT_EQ(meter.PaintCount(), 2);
  EXPECT_TRUE(meter.Surface().isNull());
}

}  // namespace
}  // namespace quarn
