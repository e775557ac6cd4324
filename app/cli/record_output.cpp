#include "app/cli/record_output.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <signal.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "app/cli/cli.h"

namespace quarn {

namespace {

#ifdef _WIN32
// Binary: the lines' own ends, no CR added before LF.
constexpr int kOpenFlags = O_BINARY | O_NOINHERIT;
int fdatasync(int fd) {
  return ::_commit(fd);
}
#else
constexpr int kOpenFlags = O_CLOEXEC;
using ::fdatasync;
#endif

bool IsRegularFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool StreamOutput::Write(std::string_view text, std::string* error) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  if (out_.good()) return true;
  *error = "write error";
  return false;
}

FileOutput::FileOutput(int fd) : fd_(fd), syncToDisk_(IsRegularFile(fd)) {}

FileOutput::FileOutput(int fd, std::string path, bool created)
    : fd_(fd),
      owned_(true),
      path_(std::move(path)),
      created_(created),
      emptyPending_(!created),
      syncToDisk_(IsRegularFile(fd)) {}

FileOutput::~FileOutput() {
  if (syncer_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stopSync_ = true;
    }
    wake_.notify_one();
    syncer_.join();
    fdatasync(fd_);
  }
  if (owned_) ::close(fd_);
}

void FileOutput::SyncLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return unsynced_ || stopSync_; });
    if (stopSync_) return;
    unsynced_ = false;
    lock.unlock();
    const int error = fdatasync(fd_) == 0 ? 0 : errno;
    lock.lock();
    if (error != 0 && syncError_ == 0) syncError_ = error;
  }
}

std::unique_ptr<FileOutput> FileOutput::Open(const std::string& path, bool force,
                                             std::string* message, int* code) {
  // Created exclusively, so no other file is ever replaced by accident; with
  // force an existing one is opened as it is and emptied at the first line.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666);
  bool created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    if (!force) {
      *message = "quarn610: " + path + " exists; give --force to replace it\n";
      *code = kExitUsage;
      return nullptr;
    }
    fd = ::open(path.c_str(), O_WRONLY | kOpenFlags);
  }
  if (fd < 0) {
    *message = "quarn610: cannot write " + path + ": " + std::strerror(errno) + "\n";
    *code = kExitFailed;
    return nullptr;
  }
  return std::unique_ptr<FileOutput>(new FileOutput(fd, path, created));
}

bool FileOutput::Write(std::string_view text, std::string* error) {
  if (emptyPending_) {
    emptyPending_ = false;
    // Not a regular file (a pipe, a terminal): nothing to empty.
    if (syncToDisk_ && ::ftruncate(fd_, 0) != 0) {
      *error = std::strerror(errno);
      return false;
    }
  }
  // Where the text starts, to take back a part of it that a full disk let
  // through: the file then ends with the last whole line.
  const off_t start = syncToDisk_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::strerror(n < 0 ? errno : EIO);
      if (start >= 0 && ::ftruncate(fd_, start) == 0) ::lseek(fd_, start, SEEK_SET);
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  written_ = true;
  if (!syncToDisk_) return true;

  if (!syncer_.joinable()) {
#ifdef _WIN32
    syncer_ = std::thread(&FileOutput::SyncLoop, this);
#else
    // The stop signals stay with the thread that waits for them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    syncer_ = std::thread(&FileOutput::SyncLoop, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
  }
  {
    const std::lock_guard lock(mutex_);
    if (syncError_ != 0) {
      *error = std::strerror(syncError_);
      return false;
    }
    unsynced_ = true;
  }
  wake_.notify_one();
  return true;
}

void FileOutput::Discard() {
  if (created_ && !written_) {
    ::unlink(path_.c_str());
    created_ = false;
  }
}

}  // namespace quarn
