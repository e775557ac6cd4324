#pragma once

#include <functional>

#include <QString>

class QAction;
class QObject;

namespace quarn {

// "Letzte Aufnahmen": a submenu listing the journal's files in folder,
// newest first, read afresh each time it opens; choosing one calls open
// with its path. Its action goes into a context menu beside the open entry.
QAction* NewRecentRecordingsAction(QObject* parent, const QString& folder,
                                   std::function<void(const QString&)> open);

}  // namespace quarn
