#include "app/shared/chart_export.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

namespace quarn {

namespace {

SaveDialogs& StandardDialogs() {
  static SaveDialogs dialogs;
  return dialogs;
}

// The reason of the failure just seen: Qt's when it has one, else errno's.
QString Reason(const QFileDevice& file, int error) {
  if (file.error() != QFileDevice::NoError && file.errorString() != QLatin1String("Unknown error"))
    return file.errorString();
  return QString::fromLocal8Bit(std::strerror(error));
}

bool SyncToDisk([[maybe_unused]] const QFileDevice& file) {
#ifdef _WIN32
  return true;  // QSaveFile::commit flushes the file's buffers to the disk itself
#else
  return ::fsync(file.handle()) == 0;
#endif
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

bool SaveFileAtomically(const QString& path, const QByteArray& data, QString* error) {
  // QSaveFile writes a temporary file beside the target and renames it over
  // the target only when everything was written; otherwise the temporary
  // file goes. No fallback to writing the target in place.
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = Reason(file, errno);
    return false;
  }
  // QSaveFile buffers the text and its commit does not notice when the final
  // flush or the sync fails (a full disk): it would rename a cut-off file
  // over the old one. So both are checked here first.
  if (file.write(data) != data.size() || !file.flush() || !SyncToDisk(file)) {
    *error = Reason(file, errno);
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    *error = Reason(file, errno);
    return false;
  }
  return true;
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
  saveData_ =
      NewAction(chart, QStringLiteral("Daten speichern …"), QKeySequence(Qt::CTRL | Qt::Key_S));
  savePicture_ = NewAction(chart, QStringLiteral("Bild speichern …"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  copyPicture_ = NewAction(chart, QStringLiteral("Bild kopieren"),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  chart->setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(saveData_, &QAction::triggered, this, &ChartSaveActions::SaveDataClick);
  connect(savePicture_, &QAction::triggered, this, &ChartSaveActions::SavePictureClick);
  connect(copyPicture_, &QAction::triggered, this, &ChartSaveActions::CopyPictureClick);
}

void ChartSaveActions::SetDialogs(SaveDialogs* dialogs) {
  dialogs_ = dialogs != nullptr ? dialogs : &StandardDialogs();
}

void ChartSaveActions::SaveDataClick() {
  SaveAs(QStringLiteral("Daten speichern"), QStringLiteral("txt"),
         QStringLiteral("Text (*.txt);;Alle Dateien (*)"), text_().toUtf8());
}

void ChartSaveActions::SavePictureClick() {
  SaveAs(QStringLiteral("Bild speichern"), QStringLiteral("png"),
         QStringLiteral("PNG-Bild (*.png);;Alle Dateien (*)"), PngBytes(picture_()));
}

void ChartSaveActions::CopyPictureClick() {
  QGuiApplication::clipboard()->setImage(picture_());
}

void ChartSaveActions::SaveAs(const QString& title, const QString& suffix, const QString& filter,
                              const QByteArray& data) {
  const QString folder = StartFolder(folders_.last ? folders_.last() : QString());
  const QString proposal = QDir(folder).filePath(ProposedFileName(stem_, now_(), suffix));
  const QString path = dialogs_->AskFileName(chart_, title, proposal, filter, suffix);
  if (path.isEmpty()) return;
  QString error;
  if (!SaveFileAtomically(path, data, &error)) {
    dialogs_->ShowFailure(chart_, title,
                          QStringLiteral("„%1“ konnte nicht gespeichert werden.\n\n%2")
                              .arg(QDir::toNativeSeparators(path), error));
    return;
  }
  if (folders_.remember) folders_.remember(QFileInfo(path).absolutePath());
}

}  // namespace quarn
