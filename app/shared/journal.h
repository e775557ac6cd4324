#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quarn {

class LineFile;

// How many recordings the journal folder keeps; the oldest go first.
inline constexpr int kJournalKeep = 100;

// Where the window's recordings are journalled: "recordings" in the
// program's data folder.
QString DefaultJournalFolder();

// The journal's files in folder, newest first (by the start time in their
// names).
QStringList JournalFiles(const QString& folder);

// Removes the oldest of the journal's files in folder until at most keep
// are left. Other files are never touched.
void PruneJournal(const QString& folder, int keep);

// One recording's journal: every sample goes to a file of its own as it is
// taken, one whole line at a time, so that closing the window, a crash or a
// power cut loses nothing already taken. A journal that cannot be written
// gives up quietly and says why through its problem handler; the recording
// goes on without it.
class Journal {
 public:
  Journal();
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Where the files go; empty (the default) keeps no journal.
  void SetFolder(const QString& folder) { folder_ = folder; }
  // Called with the reason when the journal stops being written.
  void SetProblemHandler(std::function<void(const QString&)> handler) {
    problem_ = std::move(handler);
  }

  // A new file for a run that starts now, named "<stem>-<start time><suffix>";
  // header goes ahead of the first line. The previous run's file stays.
  void Begin(const QString& stem, const QString& suffix, std::string header,
             const QDateTime& start);
  // One line with its line end.
  void Append(std::string_view line);
  // The run is over; a run without a line leaves no file.
  void End();

  // The file of the run, empty when none is written.
  QString Path() const { return path_; }

 private:
  void Fail(const QString& reason);

  QString folder_;
  QString path_;
  std::string header_;  // written with the first line
  std::unique_ptr<LineFile> file_;
  std::function<void(const QString&)> problem_;
};

}  // namespace quarn
