// The overview page: title, port choice, six live meters.

#include <algorithm>
#include <string>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include "app/link/link_reader.h"
#include "app/overview/overview_label.h"
#include "app/overview/overview_page.h"
#include "app/shared/page_controls.h"
#include "components/anal.h"
#include "components/shape.h"
#include "device/terminals.h"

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

TOverviewPage::TOverviewPage(LinkReader& link, QWidget* parent) : QWidget(parent), link_(link) {
  SetPageBackground(this);
  Build();
  ui_.Timer1 = new QTimer(this);
  connect(ui_.Timer1, &QTimer::timeout, this, &TOverviewPage::Timer1Timer);
  client_ = link_.AddClient([this](const LinkReading& reading) { Timer1Tick(reading); });
  connect(&link_, &LinkReader::PortLost, this, [this](const QString& device) {
    if (QRadioButton* button = PortButton(device)) Unmark(button);
  });
  connect(&link_, &LinkReader::PortBack, this, [this](const QString& device) {
    // Back as it was: the mark without a click (the link has opened it).
    if (QRadioButton* button = PortButton(device)) {
      const QSignalBlocker quiet(button);
      button->setChecked(true);
    }
  });
  // A port button's click event comes with its mark, from the user or from
  // code, as on the original platform; unmarking runs nothing.
  for (int n = 1; n <= 3; ++n) {
    connect(PortButton(n), &QRadioButton::toggled, this, [this, n](bool marked) {
      if (marked) PortButtonClick(n);
    });
  }
  timer1Enabled_ = true;
}

void TOverviewPage::Build() {
  ui_.Label13 = NewTitleLabel(this, QPoint(152, 16), clBtnShadow);
  ui_.Label13->setAutoFillBackground(true);
  QPalette palette = ui_.Label13->palette();
  palette.setColor(QPalette::Window, QColor(ResolveColor(clBtnFace, palette)));
  ui_.Label13->setPalette(palette);
  ui_.Label15 = NewTitleLabel(this, QPoint(149, 13), clActiveCaption);
  ui_.Label15->raise();

  ui_.GroupBox1 = new QGroupBox(QStringLiteral("Anschluss"), this);
  ui_.GroupBox1->setGeometry(4, 8, 81, 73);
  ui_.COM1 = NewPortButton(ui_.GroupBox1, 1);
  ui_.COM2 = NewPortButton(ui_.GroupBox1, 2);
  ui_.COM3 = NewPortButton(ui_.GroupBox1, 3);
  ui_.COM1->setChecked(true);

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
      {&ui_.Panel1, {0, 88}, &ui_.Anal1, &ui_.Label1, &ui_.Label2, &ui_.Shape1, "Label1"},
      {&ui_.Panel2, {208, 88}, &ui_.Anal2, &ui_.Label3, &ui_.Label4, &ui_.Shape3, "Label3"},
      {&ui_.Panel3, {416, 88}, &ui_.Anal3, &ui_.Label5, &ui_.Label6, &ui_.Shape5, "Label3"},
      {&ui_.Panel4, {2, 256}, &ui_.Anal4, &ui_.Label7, &ui_.Label8, &ui_.Shape6, "Label3"},
      {&ui_.Panel5, {208, 256}, &ui_.Anal5, &ui_.Label9, &ui_.Label10, &ui_.Shape4, "Label3"},
      {&ui_.Panel6, {416, 256}, &ui_.Anal6, &ui_.Label11, &ui_.Label12, &ui_.Shape2, "Label1"},
  };
  QFont bold = font();
  bold.setBold(true);
  for (int i = 0; i < 6; ++i) {
    const PanelPlace& p = places[i];
    const Terminal& terminal = kTerminals[i];
    auto* panel = new QFrame(this);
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

std::array<TAnal*, 6> TOverviewPage::Meters() const {
  return {ui_.Anal1, ui_.Anal2, ui_.Anal3, ui_.Anal4, ui_.Anal5, ui_.Anal6};
}

std::array<QLabel*, 6> TOverviewPage::ValueLabels() const {
  return {ui_.Label1, ui_.Label3, ui_.Label5, ui_.Label7, ui_.Label9, ui_.Label11};
}

QRadioButton* TOverviewPage::PortButton(int n) const {
  return n == 1 ? ui_.COM1 : n == 2 ? ui_.COM2 : ui_.COM3;
}

QRadioButton* TOverviewPage::PortButton(const QString& device) const {
  for (int n = 1; n <= 3; ++n) {
    if (device == QStringLiteral("COM%1").arg(n)) return PortButton(n);
  }
  return nullptr;
}

void TOverviewPage::Unmark(QRadioButton* button) {
  // A marked radio button of a group refuses to lose its mark by itself.
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

void TOverviewPage::COM1Click() {
  PortButtonClick(1);
}
void TOverviewPage::COM2Click() {
  PortButtonClick(2);
}
void TOverviewPage::COM3Click() {
  PortButtonClick(3);
}

void TOverviewPage::PortButtonClick(int n) {
  // The open runs on the link's thread; the mark follows when it is over.
  link_.Open("COM" + std::to_string(n) + ":9600,N,8,1", [this, n](bool opened) {
    QRadioButton* button = PortButton(n);
    if (opened) {
      // Marking an unmarked button runs this handler once more, nested, as
      // the platform's radio button does; the end state is that of one run.
      button->setChecked(true);
    } else if (button->isChecked()) {
      Unmark(button);
    }
    if (button->isChecked()) emit PortMarked(n);
  });
  link_.PutLinesAtRest();
}

void TOverviewPage::SetRefreshInterval(int ms) {
  ui_.Timer1->setInterval(ms);
  SetTimer1Enabled(timer1Enabled_);
}

void TOverviewPage::SetTimer1Enabled(bool on) {
  timer1Enabled_ = on;
  // An interval of 0 means no refresh; a QTimer would fire at every idle.
  if (on && ui_.Timer1->interval() > 0) {
    if (!ui_.Timer1->isActive()) ui_.Timer1->start();
  } else {
    ui_.Timer1->stop();
  }
}

void TOverviewPage::StopTimer() {
  ui_.Timer1->stop();
}

void TOverviewPage::Timer1Timer() {
  if (!link_.PortIsOpen()) return;
  link_.Request(client_);
}

void TOverviewPage::Timer1Tick(const LinkReading& reading) {
  // Only what the box said: not the zeros of a port closed meanwhile, nor a
  // silent box or a vanished device.
  if (reading.state != LinkState::Answering) return;
  const QLocale locale;  // the user's, unless the program set another
  const auto meters = Meters();
  const auto labels = ValueLabels();
  // Terminal by terminal: meter, then label, in reading order.
  for (int k = 1; k <= 6; ++k) {
    const int raw = reading.values.Terminal(k + 1);
    meters[k - 1]->SetValue(raw);
    const double volts = RawToVolts(k + 1, raw);
    SetValueText(labels[k - 1], OverviewLabelText(volts, locale));
  }
}

}  // namespace quarn
