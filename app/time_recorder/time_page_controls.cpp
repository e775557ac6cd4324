// The controls of the time recorder page; its logic is in time_page.cpp.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

#include "app/shared/page_controls.h"
#include "app/time_recorder/duration_table.h"
#include "app/time_recorder/time_page.h"
#include "components/chart.h"

namespace quarn {

namespace {

constexpr int kPresetDurationRow = 3;  // 10 seconds

}  // namespace

void TimePage::Build() {
  BuildToolBar(ui_, tr("Start/Stop der Messung"));

  ui_.durationBox = new QComboBox(ui_.toolBar);
  ui_.durationBox->setGeometry(108, 7, 114, 21);
  ui_.durationBox->setToolTip(tr("Messdauer"));
  ui_.durationBox->setAccessibleName(ui_.durationBox->toolTip());
  for (const DurationRow& row : DurationTable) ui_.durationBox->addItem(tr(row.text));
  ui_.durationBox->setCurrentIndex(kPresetDurationRow);

  struct Box {
    int left;
    const char* caption;
    const char* hint;
  };
  const Box boxes[6] = {
      {232, "K&2", QT_TR_NOOP("Klemme 2: -5V..+5V")},
      {280, "K&3", QT_TR_NOOP("Klemme 3: 0V..+10V")},
      {328, "K&4", QT_TR_NOOP("Klemme 4: -10V..+10V")},
      {376, "K&5", QT_TR_NOOP("Klemme 5: -10V..+10V")},
      {432, "K&6", QT_TR_NOOP("Klemme 6: 0V..+10V")},
      {480, "K&7", QT_TR_NOOP("Klemme 7: -5V..+5V")},
  };
  for (std::size_t i = 0; i < ui_.channelBoxes.size(); ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(boxes[i].caption), ui_.toolBar);
    box->setGeometry(boxes[i].left, 8, 41, 17);
    box->setToolTip(tr(boxes[i].hint));
    box->setChecked(true);
    ui_.channelBoxes[i] = box;
  }

  ui_.channelsLabel = new QLabel(tr("Klemmen"), ui_.toolBar);
  ui_.channelsLabel->move(533, 9);
  ui_.channelsLabel->adjustSize();

  ui_.chart = new TimeChart(this);
  const GraphicControl::PaintBatch settingUp(*ui_.chart);
  ui_.chart->SetBackgroundColor(clNavy);
  ui_.chart->SetGridColor(clGray);
  ui_.chart->SetTextColor(clSilver);
  ui_.chart->SetMarkerColor(clMaroon);
  ui_.chart->SetLineColor(clWhite);
  ui_.chart->SetPreview(false);
  ui_.chart->SetCaptionX(QStringLiteral("t in s"));
  ui_.chart->SetCaptionY(QStringLiteral("U in V"));
  ui_.chart->SetXmin(0);
  ui_.chart->SetXmax(10);
  ui_.chart->SetXGridStep(0);
  ui_.chart->SetYmin(-10);
  ui_.chart->SetYmax(10);
  ui_.chart->SetYGridStep(0);
  ui_.chart->setAccessibleName(tr("Zeit-Diagramm"));
  ui_.chart->PointCount = [this] { return StoreCount(); };
  layout()->addWidget(ui_.chart);

  const auto& k = ui_.channelBoxes;
  SetTabOrder({ui_.startButton, ui_.copyButton, ui_.durationBox, k[0], k[1], k[2], k[3], k[4], k[5],
               ui_.chart});
}

}  // namespace quarn
