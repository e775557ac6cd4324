#pragma once

#include <memory>

#include <QString>
#include <QWidget>

#include "app/link/link_reader.h"
#include "app/window/settings.h"

class QTabWidget;

namespace quarn {

class TOverviewPage;
class TTimePage;
class TXyPage;

// The main window, object Form1: the tab control with its three pages, the
// settings file, the outer size and the Enter key. Each page owns its
// controls, timer, state and handlers; the window owns the link reader
// through which the pages read the box and open the port.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds every page, then runs FormCreate. settingsPath names the settings
  // file (empty: Settings::DefaultPath()); the pages read the box through
  // `link`, on a thread of its own unless told to read inline (tests).
  TForm1(const QString& settingsPath, std::unique_ptr<BoxLink> link,
         LinkMode linkMode = LinkMode::Thread, QWidget* parent = nullptr);
  ~TForm1() override;

  LinkReader& Link() { return link_; }

  QTabWidget* PageControl1() const { return PageControl1_; }
  TOverviewPage* TabSheet1() const { return TabSheet1_; }
  TTimePage* TabSheet2() const { return TabSheet2_; }
  TXyPage* TabSheet3() const { return TabSheet3_; }

  void FormCreate();
  void FormShow();
  void PageControl1Change();
  void FormClose();
  void FormDestroy();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StopTimers();
  // The folder the pages' save dialogs used last, kept in the settings.
  QString LastSaveFolder() const;
  void RememberSaveFolder(const QString& folder);
  // Keeps the outer size 635 x 480 once the window manager's frame is known.
  void FitOuterSize();

  Settings settings_;
  // Made before the pages, which keep a reference to it.
  LinkReader link_;
  QTabWidget* PageControl1_ = nullptr;
  TOverviewPage* TabSheet1_ = nullptr;
  TTimePage* TabSheet2_ = nullptr;
  TXyPage* TabSheet3_ = nullptr;
  bool shown_ = false;
};

}  // namespace quarn
