#include "components/graphic_control.h"

#include <gtest/gtest.h>
#include <QEvent>
#include <QPainter>
#include <QPalette>

#include "tests/support/image_compare.h"

namespace quarn {
namespace {

// Fills itself with the window colour and remembers the size it last saw,
// standing for the state part of a paint.
class Probe : public GraphicControl {
 public:
  using GraphicControl::GraphicControl;
  void Paint() override {
    BeginPaint();
    seenWidth = width();
    canvas().Brush.Color = clWindow;
    canvas().FillRect(0, 0, width(), height());
    canvas().Pen.Color = clBlack;
    canvas().MoveTo(0, 0);
    canvas().LineTo(width(), height());
  }
  int seenWidth = -1;
};

TEST(GraphicControl, InvalidateDefersThePaintAndFlushPaintsOnce) {
  Probe probe;
  probe.resize(30, 20);
  probe.Paint();
  EXPECT_FALSE(probe.IsDirty());
  EXPECT_EQ(probe.PaintCount(), 1);
  EXPECT_EQ(probe.Surface().size(), QSize(30, 20));

  probe.Invalidate();
  EXPECT_TRUE(probe.IsDirty());
  EXPECT_EQ(probe.PaintCount(), 1);
  probe.FlushPaint();
  probe.FlushPaint();
  EXPECT_EQ(probe.PaintCount(), 2);
  EXPECT_FALSE(probe.IsDirty());
}

TEST(GraphicControl, PaintEventPaintsWhenDirtyAndBlitsTheSurface) {
  Probe probe;
  probe.resize(30, 20);
  probe.show();
  const QImage shown = probe.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(probe.PaintCount(), 1);
  EXPECT_TRUE(quarn::test::ImagesEqual(shown, probe.Surface(), QStringLiteral("blit")));
  probe.grab();
  EXPECT_EQ(probe.PaintCount(), 1);  // clean: blitted only

  // A new size is a new surface and a pending paint.
  probe.resize(50, 10);
  EXPECT_TRUE(probe.IsDirty());
  EXPECT_EQ(probe.Surface().size(), QSize(50, 10));
  probe.grab();
  EXPECT_EQ(probe.PaintCount(), 2);
  EXPECT_EQ(probe.seenWidth, 50);

  // System colours resolve through the palette: a new palette repaints.
  QPalette palette = probe.palette();
  palette.setColor(QPalette::Base, QColor(10, 20, 30));
  probe.setPalette(palette);
  EXPECT_TRUE(probe.IsDirty());
  probe.FlushPaint();
  EXPECT_EQ(probe.Surface().pixel(40, 1), qRgb(10, 20, 30));
}

TEST(GraphicControl, OnAScaledScreenEverySurfacePixelBecomesASharpBlock) {
  Probe probe;
  probe.resize(30, 20);
  probe.Paint();
  for (const int scale : {2, 3}) {
    QImage screen(probe.size() * scale, QImage::Format_RGB32);
    screen.setDevicePixelRatio(scale);
    QPainter painter(&screen);
    // As a painter that smooths by default would hand it over.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    probe.render(&painter);
    painter.end();
    screen.setDevicePixelRatio(1);
    const QImage blocks =
        probe.Surface().scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_TRUE(quarn::test::ImagesEqual(screen, blocks, QStringLiteral("scale%1").arg(scale)));
  }
}

TEST(GraphicControl, APaintWithoutSizeStillRuns) {
  Probe probe;
  probe.resize(0, 0);
  probe.Paint();
  EXPECT_EQ(probe.PaintCount(), 1);
  EXPECT_EQ(probe.seenWidth, 0);
  EXPECT_TRUE(probe.Surface().isNull());
  probe.resize(0, 40);
  probe.Paint();
  EXPECT_TRUE(probe.Surface().isNull());
}

}  // namespace
}  // namespace quarn
