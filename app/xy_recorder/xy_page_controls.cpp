// The controls of the XY recorder page; its logic is in xy_page.cpp.

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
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

// A track bar with a tick at every position, ticks on top; a screen reader
// hears its name and the hint.
QSlider* NewTrackBar(QWidget* parent, int left, int min, int max, int position, const QString& name,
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
  bar->setAccessibleName(name);
  return bar;
}

}  // namespace

void XyPage::Build() {
  // Created left to right; the tab order is set at the end. The hint keeps
  // its original spelling: users and documents know it so.
  BuildToolBar(ui_, tr("Stat/Stop einer Messung"));

  ui_.xLabel = NewLabel(QStringLiteral("X:"), ui_.toolBar, 120, 8);
  ui_.xChannel = NewTrackBar(ui_.toolBar, 132, 2, 7, 2, tr("X-Kanal"), tr("Kanal der X-Achse"));
  ui_.yLabel = NewLabel(QStringLiteral("Y:"), ui_.toolBar, 236, 8);
  ui_.yChannel = NewTrackBar(ui_.toolBar, 248, 2, 7, 7, tr("Y-Kanal"), tr("Kanal der Y-Achse"));
  ui_.speedLabel = NewLabel(QStringLiteral("Speed:"), ui_.toolBar, 348, 12);
  ui_.speedSlider = NewTrackBar(ui_.toolBar, 384, 0, 4, 3, QStringLiteral("Speed"),
                                tr("Meßfolge: Langsam-Schnell"));

  ui_.storeGauge = new QProgressBar(ui_.toolBar);
  ui_.storeGauge->setGeometry(484, 12, 133, 13);
  ui_.storeGauge->setRange(0, 100);
  ui_.storeGauge->setValue(0);
  ui_.storeGauge->setTextVisible(false);
  ui_.storeGauge->setToolTip(tr("Meßpunktspeicher"));
  ui_.storeGauge->setAccessibleName(ui_.storeGauge->toolTip());

  ui_.recordingIndicator = new Shape(ui_.toolBar);
  ui_.recordingIndicator->setGeometry(0, 4, 4, 25);
  ui_.recordingIndicator->SetPenColor(clBtnFace);
  ui_.recordingIndicator->SetBrushColor(clBtnFace);
  ui_.recordingIndicator->setAccessibleName(tr("Aufnahmeanzeige"));

  ui_.chart = new XyChart(this);
  const GraphicControl::PaintBatch settingUp(*ui_.chart);
  ui_.chart->SetBackgroundColor(clNavy);
  ui_.chart->SetGridColor(clGray);
  ui_.chart->SetTextColor(clSilver);
  ui_.chart->SetMarkerColor(0x80FFFF);
  ui_.chart->SetLineColor(clGreen);
  ui_.chart->SetPreview(false);
  ui_.chart->SetCaptionX(QStringLiteral("KL2 in V"));
  ui_.chart->SetCaptionY(QStringLiteral("KL7 in V"));
  ui_.chart->SetXmin(-5.0);
  ui_.chart->SetXmax(5.0);
  ui_.chart->SetYmin(-5.0);
  ui_.chart->SetYmax(5.0);
  ui_.chart->setAccessibleName(tr("XY-Diagramm"));
  ui_.chart->PointCount = [this] { return StoreCount(); };
  layout()->addWidget(ui_.chart);

  SetTabOrder(
      {ui_.startButton, ui_.copyButton, ui_.xChannel, ui_.yChannel, ui_.speedSlider, ui_.chart});
}

}  // namespace quarn
