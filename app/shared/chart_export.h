#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace quarn {

// Asks where to save and tells of a failure. The defaults are Qt's file
// dialog and message box; tests put their own answers in.
class SaveDialogs {
 public:
  virtual ~SaveDialogs() = default;
  // The file chosen, or empty when the user cancelled. proposal is a full
  // path: the folder to open and the name to offer.
  virtual QString AskFileName(QWidget* parent, const QString& title, const QString& proposal,
                              const QString& filter, const QString& suffix);
  virtual void ShowFailure(QWidget* parent, const QString& title, const QString& text);
};

// Where the folder used last is kept; the window keeps it in its settings
// file. Unset, nothing is remembered.
struct FolderMemory {
  std::function<QString()> last;
  std::function<void(const QString&)> remember;
};

// "Zeit-2026-12-15_14-23.txt": what the file holds and when it was saved.
QString ProposedFileName(const QString& stem, const QDateTime& when, const QString& suffix);

// The folder the file dialog opens in: the one used last while it exists,
// else the user's documents folder, else home.
QString StartFolder(const QString& last);

// The picture as PNG, every pixel as it is.
QByteArray PngBytes(const QImage& picture);

// A chart's context menu and the page's shortcuts: "Daten speichern …"
// (Ctrl+S) writes the page's copy text to a file, "Bild speichern …"
// (Ctrl+Shift+S) the chart's picture as PNG, "Bild kopieren" (Ctrl+Shift+C)
// puts the picture on the clipboard. The shortcuts work while the chart is
// shown, that is, on its page. Text and picture are taken when the command
// is given, before any dialog opens. The menu opens with the right mouse
// button, and with the menu key or Shift+F10 while the chart has the focus.
class ChartSaveActions : public QObject {
  Q_OBJECT

 public:
  // stem names the content in file names ("Zeit"); text gives what the
  // copy button copies, picture the chart as it shows.
  ChartSaveActions(QWidget* chart, QString stem, std::function<QString()> text,
                   std::function<QImage()> picture);

  QAction* SaveData() const { return saveData_; }
  QAction* SavePicture() const { return savePicture_; }
  QAction* CopyPicture() const { return copyPicture_; }

  // Not owned; nullptr puts Qt's dialogs back.
  void SetDialogs(SaveDialogs* dialogs);
  void SetFolderMemory(FolderMemory memory) { folders_ = std::move(memory); }

  void SaveDataClick();
  void SavePictureClick();
  void CopyPictureClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Asks for a file and writes data to it; the folder is remembered once a
  // file is written there.
  void SaveAs(const QString& title, const QString& suffix, const QString& filter,
              const QByteArray& data);

  QWidget* chart_;
  QString stem_;
  std::function<QString()> text_;
  std::function<QImage()> picture_;
  SaveDialogs* dialogs_ = nullptr;
  FolderMemory folders_;
  QAction* saveData_ = nullptr;
  QAction* savePicture_ = nullptr;
  QAction* copyPicture_ = nullptr;
};

}  // namespace quarn
