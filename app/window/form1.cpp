#include "app/window/form1.h"

#include <utility>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/overview/overview_page.h"
#include "app/shared/chart_export.h"
#include "app/time_recorder/time_page.h"
#include "app/xy_recorder/xy_page.h"

namespace quarn {

namespace {

constexpr QSize kOuterSize(635, 480);
constexpr int kDefaultRefreshMs = 50;
const QString kSaveFolderKey = QStringLiteral("SaveFolder");

}  // namespace

TForm1::TForm1(const QString& settingsPath, std::unique_ptr<BoxLink> link, LinkMode linkMode,
               QWidget* parent)
    : QWidget(parent), settings_(settingsPath), link_(std::move(link), linkMode) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Testprogramm für das Quarn 6/10"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  PageControl1_ = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PageControl1_);
  // Made as children of the window, so they build with its font.
  TabSheet1_ = new TOverviewPage(link_, this);
  TabSheet2_ = new TTimePage(link_, this);
  TabSheet3_ = new TXyPage(link_, this);
  PageControl1_->addTab(TabSheet1_, QStringLiteral("&Übersicht"));
  PageControl1_->addTab(TabSheet2_, QStringLiteral("&Zeit-Diagramm"));
  PageControl1_->addTab(TabSheet3_, QStringLiteral("&XY-Diagramm"));
  PageControl1_->setCurrentWidget(TabSheet1_);

  connect(PageControl1_, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);
  connect(TabSheet1_, &TOverviewPage::PortMarked, this,
          [this](int n) { settings_.WriteString(QStringLiteral("COM"), QString::number(n)); });
  const FolderMemory folders{[this] { return LastSaveFolder(); },
                             [this](const QString& folder) { RememberSaveFolder(folder); }};
  TabSheet2_->SaveActions().SetFolderMemory(folders);
  TabSheet3_->SaveActions().SetFolderMemory(folders);
  FormCreate();

  resize(kOuterSize);
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::FormCreate() {
  TabSheet1_->SetRefreshInterval(
      RefreshIntervalMs(settings_.ReadInt(QStringLiteral("Timer1"), kDefaultRefreshMs)));
  TabSheet2_->Create();
  TabSheet3_->Create();
}

void TForm1::FormShow() {
  const int port = settings_.ReadInt(QStringLiteral("COM"), 2);
  if (port >= 1 && port <= 3) TabSheet1_->PortButtonClick(port);
}

void TForm1::PageControl1Change() {
  TabSheet1_->SetTimer1Enabled(PageControl1_->currentWidget() == TabSheet1_);
  if (PageControl1_->currentWidget() == TabSheet2_) TabSheet2_->CH1Click();
}

void TForm1::FormClose() {
  link_.ReleaseBreak();
}

void TForm1::FormDestroy() {
  // The reading in flight ends first; no tick runs after the stores are gone.
  link_.Shutdown();
  StopTimers();
  TabSheet2_->Destroy();
  TabSheet3_->Destroy();
}

void TForm1::StopTimers() {
  TabSheet1_->StopTimer();
  TabSheet2_->StopTimer();
  TabSheet3_->StopTimer();
}

QString TForm1::LastSaveFolder() const {
  return settings_.ReadString(kSaveFolderKey);
}

void TForm1::RememberSaveFolder(const QString& folder) {
  // A line break would end the value and start a line of its own.
  if (folder.contains(u'\n') || folder.contains(u'\r')) return;
  if (folder == LastSaveFolder()) return;
  settings_.WriteString(kSaveFolderKey, folder);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // The frame is known only once the window manager has framed the window.
  QTimer::singleShot(0, this, &TForm1::FitOuterSize);
  FormShow();
}

void TForm1::FitOuterSize() {
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isNull()) return;
  resize(kOuterSize - frame);
  if (const QScreen* s = screen()) {
    QRect outer(QPoint(), kOuterSize);
    outer.moveCenter(s->availableGeometry().center());
    move(outer.topLeft());
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  // The program ends with the window, but Qt's event loop may still deliver
  // a due tick before it stops; no read cycle may move the lines after the
  // break is released.
  StopTimers();
  event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Enter presses the recorder page's default button, as in a dialog; keys
  // that the focused control did not take arrive here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QPushButton* button = nullptr;
    if (PageControl1_->currentWidget() == TabSheet2_) button = TabSheet2_->ui().YTBUTTON;
    if (PageControl1_->currentWidget() == TabSheet3_) button = TabSheet3_->ui().Button2;
    if (button && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quarn
