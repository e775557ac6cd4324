// The overview page: title, port choice, six live meters.

#include <algorithm>
#include <string>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>

#include "anal.h"
#include "form1.h"
#include "overview_label.h"
#include "port.h"
#include "read_cycle.h"
#include "shape.h"
#include "terminals.h"

namespace quarn {

namespace {

constexpr int kValueLabelRight = 193;  // the meter's right edge
constexpr int kLabelHeight = 13;

// Right-aligned and sized to its text, so the text always ends at the meter's
// right edge whatever its width.
void SetValueText(QLabel* label, const QString& text) {
  if (label->text() == text && label->width() > 0) return;
  label->setText(text);
  const int width = label->fontMetrics().horizontalAdvance(text);
  label->setGeometry(kValueLabelRight - width, 8, width, kLabelHeight);
}

QLabel* NewTitleLabel(QWidget* parent, QPoint at, TColor textColour) {
  auto* label = new QLabel(QStringLiteral("Quarn 6/10"), parent);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(48);
  font.setBold(true);
  font.setItalic(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Liberation Sans, like Arial, sets this text some 250 pixels wide: the
  // label grows rather than cut off the end of the title.
  const QFontMetrics metrics(font);
  const int width = std::max(225, metrics.boundingRect(label->text()).right() + 1);
  label->setGeometry(QRect(at, QSize(width, 55)));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(ResolveColor(textColour, palette)));
  label->setPalette(palette);
  return label;
}

QRadioButton* NewPortButton(QWidget* parent, int n) {
  auto* button = new QRadioButton(QStringLiteral("Com &%1").arg(n), parent);
  button->setGeometry(8, 16 * n, 57, 17);
  button->setToolTip(QStringLiteral("Quarn an COM %1 angeschlossen").arg(n));
  return button;
}

}  // namespace

void TForm1::BuildOverviewPage() {
  Label13 = NewTitleLabel(TabSheet1, QPoint(152, 16), clBtnShadow);
  Label13->setAutoFillBackground(true);
  QPalette palette = Label13->palette();
  palette.setColor(QPalette::Window, QColor(ResolveColor(clBtnFace, palette)));
  Label13->setPalette(palette);
  Label15 = NewTitleLabel(TabSheet1, QPoint(149, 13), clActiveCaption);
  Label15->raise();

  GroupBox1 = new QGroupBox(QStringLiteral("Anschluss"), TabSheet1);
  GroupBox1->setGeometry(4, 8, 81, 73);
  COM1 = NewPortButton(GroupBox1, 1);
  COM2 = NewPortButton(GroupBox1, 2);
  COM3 = NewPortButton(GroupBox1, 3);
  COM1->setChecked(true);

  struct PanelPlace {
    QFrame** panel;
    QPoint at;
    TAnal** meter;
    QLabel** value;
    QLabel** name;
    TShape** bar;
    const char* initialText;
  };
  const PanelPlace places[6] = {
      {&Panel1, {0, 88}, &Anal1, &Label1, &Label2, &Shape1, "Label1"},
      {&Panel2, {208, 88}, &Anal2, &Label3, &Label4, &Shape3, "Label3"},
      {&Panel3, {416, 88}, &Anal3, &Label5, &Label6, &Shape5, "Label3"},
      {&Panel4, {2, 256}, &Anal4, &Label7, &Label8, &Shape6, "Label3"},
      {&Panel5, {208, 256}, &Anal5, &Label9, &Label10, &Shape4, "Label3"},
      {&Panel6, {416, 256}, &Anal6, &Label11, &Label12, &Shape2, "Label1"},
  };
  QFont bold = font();
  bold.setBold(true);
  for (int i = 0; i < 6; ++i) {
    const PanelPlace& p = places[i];
    const Terminal& terminal = kTerminals[i];
    auto* panel = new QFrame(TabSheet1);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(QRect(p.at, QSize(201, 161)));
    *p.panel = panel;

    auto* meter = new TAnal(panel);
    meter->setGeometry(8, 24, 185, 129);
    meter->SetBKColor(clWindow);
    meter->SetBBColor(clInactiveCaption);
    meter->SetNeedleColor(clBlack);
    meter->SetValue(0);
    meter->SetMax(1024);
    meter->SetMinor(1);
    meter->SetCaption(QStringLiteral("Volt"));
    meter->SetScale(QString::fromUtf8(terminal.meterScale));
    *p.meter = meter;

    auto* name = new QLabel(QString::fromUtf8(terminal.longName), panel);
    name->setFont(bold);
    name->setGeometry(8, 8, 55, kLabelHeight);
    *p.name = name;

    auto* value = new QLabel(panel);
    value->setFont(bold);
    value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    SetValueText(value, QString::fromLatin1(p.initialText));
    *p.value = value;

    // Above the meter's top row, so both rows of the bar show.
    auto* bar = new TShape(panel);
    bar->setGeometry(8, 23, 185, 2);
    bar->SetPenColor(static_cast<TColor>(terminal.colour));
    bar->SetBrushColor(static_cast<TColor>(terminal.colour));
    *p.bar = bar;
  }
}

std::array<TAnal*, 6> TForm1::Meters() const {
  return {Anal1, Anal2, Anal3, Anal4, Anal5, Anal6};
}

std::array<QLabel*, 6> TForm1::ValueLabels() const {
  return {Label1, Label3, Label5, Label7, Label9, Label11};
}

QRadioButton* TForm1::PortButton(int n) const {
  return n == 1 ? COM1 : n == 2 ? COM2 : COM3;
}

void TForm1::COM1Click() {
  PortButtonClick(1);
}
void TForm1::COM2Click() {
  PortButtonClick(2);
}
void TForm1::COM3Click() {
  PortButtonClick(3);
}

void TForm1::PortButtonClick(int n) {
  const int result = OpenPort("COM" + std::to_string(n) + ":9600,N,8,1");
  QRadioButton* button = PortButton(n);
  if (result > 0) {
    // Marking an unmarked button runs this handler once more, nested, as the
    // platform's radio button does; the end state is that of one run.
    button->setChecked(true);
  } else if (button->isChecked()) {
    // A marked radio button of a group refuses to lose its mark by itself.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
  }
  if (button->isChecked()) settings_.WriteString(QStringLiteral("COM"), QString::number(n));
  SetDtr(false);
  SetRts(false);
  SetBreak(true);
}

void TForm1::Timer1Timer() {
  if (!PortIsOpen()) return;
  ReadChannel(0);        // primes the converter; its result is stale
  const QLocale locale;  // the user's, unless the program set another
  const auto meters = Meters();
  const auto labels = ValueLabels();
  for (int k = 1; k <= 6; ++k) {
    const int raw = ReadChannel(k);
    meters[k - 1]->SetValue(raw);
    const double volts = RawToVolts(k + 1, raw);
    SetValueText(labels[k - 1], OverviewLabelText(volts, locale));
  }
}

}  // namespace quarn
