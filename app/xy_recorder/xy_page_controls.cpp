// The controls of the XY recorder page; its logic is in xy_page.cpp.

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

#include "app/shared/page_controls.h"
#include "app/xy_recorder/xy_page.h"
#include "components/chart.h"
#include "components/shape.h"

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

void TXyPage::Build() {
  ui_.Panel8 = NewToolBar(this);

  // Created in the tab order: ui_.Button2, ui_.CHX, ui_.CHY, ui_.XYTIME, ui_.xygauge.
  // The hint keeps its original spelling: users and documents know it so.
  ui_.Button2 = NewStartButton(ui_.Panel8, QStringLiteral("Stat/Stop einer Messung"));

  ui_.SpeedButton3 = NewCopyButton(ui_.Panel8);

  ui_.Label17 = NewLabel(QStringLiteral("X:"), ui_.Panel8, 120, 8);
  ui_.CHX = NewTrackBar(ui_.Panel8, 132, 2, 7, 2, QStringLiteral("Kanal der X-Achse"));
  ui_.Label18 = NewLabel(QStringLiteral("Y:"), ui_.Panel8, 236, 8);
  ui_.CHY = NewTrackBar(ui_.Panel8, 248, 2, 7, 7, QStringLiteral("Kanal der Y-Achse"));
  ui_.Label19 = NewLabel(QStringLiteral("Speed:"), ui_.Panel8, 348, 12);
  ui_.XYTIME = NewTrackBar(ui_.Panel8, 384, 0, 4, 3, QStringLiteral("Meßfolge: Langsam-Schnell"));

  ui_.xygauge = new QProgressBar(ui_.Panel8);
  ui_.xygauge->setGeometry(484, 12, 133, 13);
  ui_.xygauge->setRange(0, 100);
  ui_.xygauge->setValue(0);
  ui_.xygauge->setTextVisible(false);
  ui_.xygauge->setToolTip(QStringLiteral("Meßpunktspeicher"));

  ui_.Shape8 = new TShape(ui_.Panel8);
  ui_.Shape8->setGeometry(0, 4, 4, 25);
  ui_.Shape8->SetPenColor(clBtnFace);
  ui_.Shape8->SetBrushColor(clBtnFace);

  ui_.xydiagram = new TDiagram(this);
  ui_.xydiagram->SetColor(clNavy);
  ui_.xydiagram->SetColorGrid(clGray);
  ui_.xydiagram->SetColorText(clSilver);
  ui_.xydiagram->SetColorPoint(0x80FFFF);
  ui_.xydiagram->SetColorLine(clGreen);
  ui_.xydiagram->SetSample(false);
  ui_.xydiagram->SetCaptionX(QStringLiteral("KL2 in V"));
  ui_.xydiagram->SetCaptionY(QStringLiteral("KL7 in V"));
  ui_.xydiagram->SetXmin(-5.0);
  ui_.xydiagram->SetXmax(5.0);
  ui_.xydiagram->SetYmin(-5.0);
  ui_.xydiagram->SetYmax(5.0);
  layout()->addWidget(ui_.xydiagram);
}

}  // namespace quarn
