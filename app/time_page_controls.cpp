// The controls of the time recorder page; its logic is in time_page.cpp.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "chart.h"
#include "duration_table.h"
#include "form1.h"
#include "page_controls.h"

namespace quarn {

void TForm1::BuildTimePage() {
  Panel7 = NewToolBar(TabSheet2);

  YTBUTTON = NewStartButton(Panel7, QStringLiteral("Start/Stop der Messung"));

  SpeedButton1 = NewCopyButton(Panel7);

  timeyt = new QComboBox(Panel7);
  timeyt->setGeometry(108, 7, 114, 21);
  timeyt->setToolTip(QStringLiteral("Messdauer"));
  for (const DurationRow& row : DurationTable) timeyt->addItem(QString::fromUtf8(row.text));

  struct Box {
    QCheckBox** box;
    int left;
    const char* caption;
    const char* hint;
  };
  const Box boxes[6] = {
      {&CH1, 232, "K&2", "Klemme 2: -5V..+5V"},   {&CH2, 280, "K&3", "Klemme 3: 0V..+10V"},
      {&CH3, 328, "K&4", "Klemme 4: -10V..+10V"}, {&CH4, 376, "K&5", "Klemme 5: -10V..+10V"},
      {&CH5, 432, "K&6", "Klemme 6: 0V..+10V"},   {&CH6, 480, "K&7", "Klemme 7: -5V..+5V"},
  };
  for (const Box& b : boxes) {
    auto* box = new QCheckBox(QString::fromLatin1(b.caption), Panel7);
    box->setGeometry(b.left, 8, 41, 17);
    box->setToolTip(QString::fromLatin1(b.hint));
    box->setChecked(true);
    *b.box = box;
  }

  Label16 = new QLabel(QStringLiteral("Klemmen"), Panel7);
  Label16->move(533, 9);
  Label16->adjustSize();

  ytdiagram = new TDia3(TabSheet2);
  ytdiagram->SetColor(clNavy);
  ytdiagram->SetColorGrid(clGray);
  ytdiagram->SetColorText(clSilver);
  ytdiagram->SetColorPoint(clMaroon);
  ytdiagram->SetColorLine(clWhite);
  ytdiagram->SetSample(false);
  ytdiagram->SetCaptionX(QStringLiteral("t in s"));
  ytdiagram->SetCaptionY(QStringLiteral("U in V"));
  ytdiagram->SetCaption(QStringLiteral("Titel"));
  ytdiagram->SetXmin(0);
  ytdiagram->SetXmax(10);
  ytdiagram->SetXdiv(0);
  ytdiagram->SetYmin(-10);
  ytdiagram->SetYmax(10);
  ytdiagram->SetYdiv(0);
  TabSheet2->layout()->addWidget(ytdiagram);
}

}  // namespace quarn
