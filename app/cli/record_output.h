#pragma once

#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quarn {

// Where the recorder's lines go. A line has left the program when Write
// returns, so a crash loses nothing written.
class RecordOutput {
 public:
  virtual ~RecordOutput() = default;
  // Writes the text whole; false and the reason when it could not.
  virtual bool Write(std::string_view text, std::string* error) = 0;
  // The run ends without a sample: a file made for it goes again.
  virtual void Discard() {}
};

// A stream, flushed after every write (tests, and stdout when it is not the
// process's own).
class StreamOutput final : public RecordOutput {
 public:
  explicit StreamOutput(std::ostream& out) : out_(out) {}
  bool Write(std::string_view text, std::string* error) override;

 private:
  std::ostream& out_;
};

// A file descriptor: the program's standard output, or an --output file.
// On a regular file every line is also synced to the disk, so that a power
// cut loses at most the lines of one sync. The sync runs on a thread of its
// own: a disk that takes 150 ms for it (as virtual disks do) must not hold
// up the next sample.
class FileOutput final : public RecordOutput {
 public:
  // Takes fd, which stays open afterwards (standard output).
  explicit FileOutput(int fd);
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // Opens the --output file. Without force an existing file is refused (code
  // kExitUsage); with force it is emptied only when the first line comes, so
  // a run that never starts leaves it as it was. nullptr with a message for
  // stderr and the exit code otherwise. A FIFO waits for its reader: with
  // pause in steps (pause waits a little; false from it is a stop, nullptr
  // with no message and kExitOk), without pause in the open itself.
  static std::unique_ptr<FileOutput> Open(const std::string& path, bool force, std::string* message,
                                          int* code, const std::function<bool()>& pause = {});

  bool Write(std::string_view text, std::string* error) override;
  void Discard() override;

 private:
  FileOutput(int fd, std::string path, bool created);
  // Syncs whatever was written since the last sync, until stopped.
  void SyncLoop();

  int fd_ = -1;
  bool owned_ = false;
  std::string path_;
  bool created_ = false;       // made by this run: Discard removes it
  bool emptyPending_ = false;  // an existing file, emptied by the first write
  bool syncToDisk_ = false;    // a regular file
  bool written_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool unsynced_ = false;
  bool stopSync_ = false;
  int syncError_ = 0;
  std::thread syncer_;
};

}  // namespace quarn
