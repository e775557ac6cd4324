#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/shared/line_file.h"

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

// A file descriptor: the program's standard output, or an --output file,
// written as a LineFile.
class FileOutput final : public RecordOutput {
 public:
  // Takes fd, which stays open afterwards (standard output).
  explicit FileOutput(int fd) : file_(std::make_unique<LineFile>(fd)) {}

  // Opens the --output file. Without force an existing file is refused (code
  // kExitUsage); with force it is emptied only when the first line comes, so
  // a run that never starts leaves it as it was. nullptr with a message for
  // stderr and the exit code otherwise. A FIFO waits for its reader: with
  // pause in steps (pause waits a little; false from it is a stop, nullptr
  // with no message and kExitOk), without pause in the open itself.
  static std::unique_ptr<FileOutput> Open(const std::string& path, bool force, std::string* message,
                                          int* code, const std::function<bool()>& pause = {});

  bool Write(std::string_view text, std::string* error) override {
    return file_->Write(text, error);
  }
  void Discard() override { file_->Discard(); }

 private:
  explicit FileOutput(std::unique_ptr<LineFile> file) : file_(std::move(file)) {}

  std::unique_ptr<LineFile> file_;
};

}  // namespace quarn
