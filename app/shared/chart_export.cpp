#include "app/shared/chart_export.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWidget>

#include "app/shared/save_file.h"

namespace quarn {

namespace {

SaveDialogs& StandardDialogs() {
  static SaveDialogs dialogs;
  return dialogs;
}

QAction* NewAction(QWidget* chart, const QString& text, const QKeySequence& keys) {
  auto* action = new QAction(text, chart);
  action->setShortcut(keys);
  action->setShortcutVisibleInContextMenu(true);
  chart->addAction(action);
  return action;
}

}  // namespace

QString SaveDialogs::AskFileName(QWidget* parent, const QString& title, const QString& proposal,
                                 const QString& filter, const QString& suffix) {
  QFileDialog dialog(parent, title, proposal, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix);
  dialog.selectFile(proposal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

void SaveDialogs::ShowFailure(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::warning(parent, title, text);
}

QString ProposedFileName(const QString& stem, const QDateTime& when, const QString& suffix) {
  return stem + u'-' + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + u'.' + suffix;
}

QString StartFolder(const QString& last) {
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QByteArray PngBytes(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

ChartSaveActions::ChartSaveActions(QWidget* chart, QString stem, std::function<QString()> text,
                                   std::function<QImage()> picture)
    : QObject(chart),
      chart_(chart),
      stem_(std::move(stem)),
      text_(std::move(text)),
      picture_(std::move(picture)),
      dialogs_(&StandardDialogs()) {
  saveData_ = NewAction(chart, tr("Daten speichern …"), QKeySequence(Qt::CTRL | Qt::Key_S));
  savePicture_ =
      NewAction(chart, tr("Bild speichern …"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  copyPicture_ =
      NewAction(chart, tr("Bild kopieren"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  chart->setContextMenuPolicy(Qt::ActionsContextMenu);
  chart->installEventFilter(this);

  connect(saveData_, &QAction::triggered, this, &ChartSaveActions::SaveDataClick);
  connect(savePicture_, &QAction::triggered, this, &ChartSaveActions::SavePictureClick);
  connect(copyPicture_, &QAction::triggered, this, &ChartSaveActions::CopyPictureClick);
}

bool ChartSaveActions::eventFilter(QObject* watched, QEvent* event) {
  if (watched != chart_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
  const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
  if (!menuKey && !shiftF10) return false;
  // The menu the right button opens, at the middle of the chart.
  const QPoint middle = chart_->rect().center();
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, chart_->mapToGlobal(middle));
  QCoreApplication::sendEvent(chart_, &menu);
  return true;
}

void ChartSaveActions::SetDialogs(SaveDialogs* dialogs) {
  dialogs_ = dialogs != nullptr ? dialogs : &StandardDialogs();
}

void ChartSaveActions::SaveDataClick() {
  SaveAs(tr("Daten speichern"), QStringLiteral("txt"), tr("Text (*.txt);;Alle Dateien (*)"),
         text_().toUtf8());
}

void ChartSaveActions::SavePictureClick() {
  SaveAs(tr("Bild speichern"), QStringLiteral("png"), tr("PNG-Bild (*.png);;Alle Dateien (*)"),
         PngBytes(picture_()));
}

void ChartSaveActions::CopyPictureClick() {
  QGuiApplication::clipboard()->setImage(picture_());
}

void ChartSaveActions::SaveAs(const QString& title, const QString& suffix, const QString& filter,
                              const QByteArray& data) {
  const QString folder = StartFolder(folders_.last ? folders_.last() : QString());
  const QString proposal =
      QDir(folder).filePath(ProposedFileName(stem_, QDateTime::currentDateTime(), suffix));
  const QString path = dialogs_->AskFileName(chart_, title, proposal, filter, suffix);
  if (path.isEmpty()) return;
  QString error;
  if (!SaveFileAtomically(path, data, &error)) {
    dialogs_->ShowFailure(chart_, title,
                          tr("„%1“ konnte nicht gespeichert werden.\n\n%2")
                              .arg(QDir::toNativeSeparators(path), error));
    return;
  }
  if (folders_.remember) folders_.remember(QFileInfo(path).absolutePath());
}

}  // namespace quarn
