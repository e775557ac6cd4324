// The controls of the time recorder page; its logic is in time_page.cpp.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/page_controls.h"
#include "app/time_recorder/duration_table.h"
#include "app/time_recorder/time_page.h"
#include "components/chart.h"

namespace quarn {

void TTimePage::Build() {
  ui_.Panel7 = NewToolBar(this);

  ui_.YTBUTTON = NewStartButton(ui_.Panel7, QStringLiteral("Start/Stop der Messung"));

  ui_.SpeedButton1 = NewCopyButton(ui_.Panel7);

  ui_.timeyt = new QComboBox(ui_.Panel7);
  ui_.timeyt->setGeometry(108, 7, 114, 21);
  ui_.timeyt->setToolTip(QStringLiteral("Messdauer"));
  for (const DurationRow& row : DurationTable) ui_.timeyt->addItem(QString::fromUtf8(row.text));

  struct Box {
    QCheckBox** box;
    int left;
    const char* caption;
    const char* hint;
  };
  const Box boxes[6] = {
      {&ui_.CH1, 232, "K&2", "Klemme 2: -5V..+5V"},
      {&ui_.CH2, 280, "K&3", "Klemme 3: 0V..+10V"},
      {&ui_.CH3, 328, "K&4", "Klemme 4: -10V..+10V"},
      {&ui_.CH4, 376, "K&5", "Klemme 5: -10V..+10V"},
      {&ui_.CH5, 432, "K&6", "Klemme 6: 0V..+10V"},
      {&ui_.CH6, 480, "K&7", "Klemme 7: -5V..+5V"},
  };
  for (const Box& b : boxes) {
    auto* box = new QCheckBox(QString::fromLatin1(b.caption), ui_.Panel7);
    box->setGeometry(b.left, 8, 41, 17);
    box->setToolTip(QString::fromLatin1(b.hint));
    box->setChecked(true);
    *b.box = box;
  }

  ui_.Label16 = new QLabel(QStringLiteral("Klemmen"), ui_.Panel7);
  ui_.Label16->move(533, 9);
  ui_.Label16->adjustSize();

  ui_.ytdiagram = new TDia3(this);
  ui_.ytdiagram->SetColor(clNavy);
  ui_.ytdiagram->SetColorGrid(clGray);
  ui_.ytdiagram->SetColorText(clSilver);
  ui_.ytdiagram->SetColorPoint(clMaroon);
  ui_.ytdiagram->SetColorLine(clWhite);
  ui_.ytdiagram->SetSample(false);
  ui_.ytdiagram->SetCaptionX(QStringLiteral("t in s"));
  ui_.ytdiagram->SetCaptionY(QStringLiteral("U in V"));
  ui_.ytdiagram->SetXmin(0);
  ui_.ytdiagram->SetXmax(10);
  ui_.ytdiagram->SetXdiv(0);
  ui_.ytdiagram->SetYmin(-10);
  ui_.ytdiagram->SetYmax(10);
  ui_.ytdiagram->SetYdiv(0);
  layout()->addWidget(ui_.ytdiagram);
}

}  // namespace quarn
