// The controls of the XY recorder page; its logic is in xy_page.cpp.

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

#include "chart.h"
#include "form1.h"
#include "page_controls.h"
#include "shape.h"

namespace quarn {

namespace {

QLabel* NewLabel(const QString& text, QWidget* parent, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

// A track bar with a tick at every position, ticks on top.
QSlider* NewTrackBar(QWidget* parent, int left, int min, int max, int position,
                     const QString& hint) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setGeometry(left, 0, 97, 33);
  bar->setRange(min, max);
  bar->setValue(position);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setTickPosition(QSlider::TicksAbove);
  bar->setTickInterval(1);
  bar->setToolTip(hint);
  return bar;
}

}  // namespace

void TForm1::BuildXyPage() {
  Panel8 = NewToolBar(TabSheet3);

  // Created in the tab order: Button2, CHX, CHY, XYTIME, xygauge.
  Button2 = NewStartButton(Panel8, QStringLiteral("Stat/Stop einer Messung"));

  SpeedButton3 = NewCopyButton(Panel8);

  Label17 = NewLabel(QStringLiteral("X:"), Panel8, 120, 8);
  CHX = NewTrackBar(Panel8, 132, 2, 7, 2, QStringLiteral("Kanal der X-Achse"));
  Label18 = NewLabel(QStringLiteral("Y:"), Panel8, 236, 8);
  CHY = NewTrackBar(Panel8, 248, 2, 7, 7, QStringLiteral("Kanal der Y-Achse"));
  Label19 = NewLabel(QStringLiteral("Speed:"), Panel8, 348, 12);
  XYTIME = NewTrackBar(Panel8, 384, 0, 4, 3, QStringLiteral("Meßfolge: Langsam-Schnell"));

  xygauge = new QProgressBar(Panel8);
  xygauge->setGeometry(484, 12, 133, 13);
  xygauge->setRange(0, 100);
  xygauge->setValue(0);
  xygauge->setTextVisible(false);
  xygauge->setToolTip(QStringLiteral("Meßpunktspeicher"));

  Shape8 = new TShape(Panel8);
  Shape8->setGeometry(0, 4, 4, 25);
  Shape8->SetPenColor(clBtnFace);
  Shape8->SetBrushColor(clBtnFace);
  // Above the panel's top edge: it never shows.
  Shape7 = new TShape(Panel8);
  Shape7->setGeometry(384, -4, 29, 4);

  xydiagram = new TDiagram(TabSheet3);
  xydiagram->SetColor(clNavy);
  xydiagram->SetColorGrid(clGray);
  xydiagram->SetColorText(clSilver);
  xydiagram->SetColorPoint(0x80FFFF);
  xydiagram->SetColorLine(clGreen);
  xydiagram->SetSample(false);
  xydiagram->SetCaptionX(QStringLiteral("KL2 in V"));
  xydiagram->SetCaptionY(QStringLiteral("KL7 in V"));
  xydiagram->SetCaption(QStringLiteral("Titel"));
  xydiagram->SetXmin(-5.0);
  xydiagram->SetXmax(5.0);
  xydiagram->SetYmin(-5.0);
  xydiagram->SetYmax(5.0);
  TabSheet3->layout()->addWidget(xydiagram);
}

}  // namespace quarn
