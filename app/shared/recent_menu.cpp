#include "app/shared/recent_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/shared/journal.h"

namespace quarn {

QAction* NewRecentRecordingsAction(QObject* parent, const QString& folder,
                                   std::function<void(const QString&)> open) {
  // Owned by its action, whose parent outlives every context menu.
  auto* menu = new QMenu;
  auto* action = new QAction(
      QCoreApplication::translate("quarn::RecentRecordings", "Letzte Aufnahmen"), parent);
  action->setMenu(menu);
  QObject::connect(action, &QObject::destroyed, menu, [menu] { delete menu; });
  const auto fill = [menu, folder, open] {
    menu->clear();
    const QStringList files = JournalFiles(folder);
    for (const QString& path : files) {
      QAction* entry = menu->addAction(QFileInfo(path).fileName());
      entry->setToolTip(QDir::toNativeSeparators(path));
      QObject::connect(entry, &QAction::triggered, menu, [open, path] { open(path); });
    }
    if (files.isEmpty()) {
      menu->addAction(QCoreApplication::translate("quarn::RecentRecordings", "(keine)"))
          ->setEnabled(false);
    }
  };
  // Filled now too: a menu without entries might not open at all.
  fill();
  QObject::connect(menu, &QMenu::aboutToShow, menu, fill);
  return action;
}

}  // namespace quarn
