#include "app/cli/record_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>

#include <QString>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/shown_text.h"
#include "app/shared/save_file.h"

namespace quarn {

namespace {

bool IsRegularFile(int fd) {
#ifdef _WIN32
  struct _stat64 st {};
  return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
#endif
}

#ifdef _WIN32
// The path is UTF-8; Windows takes file names in UTF-16.
std::wstring WidePath(const std::string& path) {
  return QString::fromStdString(path).toStdWString();
}

int OpenFile(const std::string& path, int flags) {
  return ::_wopen(WidePath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

long long Position(int fd) {
  return ::_lseeki64(fd, 0, SEEK_CUR);
}

bool CutAt(int fd, long long size) {
  return ::_chsize_s(fd, size) == 0 && ::_lseeki64(fd, size, SEEK_SET) == size;
}

long long WriteSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

void RemoveFile(const std::string& path) {
  ::_wunlink(WidePath(path).c_str());
}

void CloseFile(int fd) {
  ::_close(fd);
}
#else
int OpenFile(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
}

long long Position(int fd) {
  return ::lseek(fd, 0, SEEK_CUR);
}

bool CutAt(int fd, long long size) {
  return ::ftruncate(fd, size) == 0 && ::lseek(fd, size, SEEK_SET) == size;
}

long long WriteSome(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, size);
}

void RemoveFile(const std::string& path) {
  ::unlink(path.c_str());
}

void CloseFile(int fd) {
  ::close(fd);
}

bool IsFifo(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
#endif

// Opens an existing file for writing. A FIFO without a reader would hold the
// open until one comes, deaf to a stop; so its open does not wait, and is
// tried again after each pause until a reader is there or the pause says
// stop (stopped then).
int OpenExisting(const std::string& path, const std::function<bool()>& pause, bool* stopped) {
#ifdef _WIN32
  (void)pause;
  (void)stopped;
  return OpenFile(path, _O_WRONLY);
#else
  if (!pause) return OpenFile(path, O_WRONLY);
  for (;;) {
    const int fd = OpenFile(path, O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      // Later writes wait for a slow reader, as they would have.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || !IsFifo(path)) return -1;
    if (!pause()) {
      *stopped = true;
      return -1;
    }
  }
#endif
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
    SyncToDisk(fd_);
  }
  if (owned_) CloseFile(fd_);
}

void FileOutput::SyncLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return unsynced_ || stopSync_; });
    if (stopSync_) return;
    unsynced_ = false;
    lock.unlock();
    const int error = SyncToDisk(fd_) ? 0 : errno;
    lock.lock();
    if (error != 0 && syncError_ == 0) syncError_ = error;
  }
}

std::unique_ptr<FileOutput> FileOutput::Open(const std::string& path, bool force,
                                             std::string* message, int* code,
                                             const std::function<bool()>& pause) {
  // Created exclusively, so no other file is ever replaced by accident; with
  // force an existing one is opened as it is and emptied at the first line.
  int fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
  const bool created = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    if (!force) {
      *message = "quarn610: " + Shown(path) + " exists; give --force to replace it\n";
      *code = kExitUsage;
      return nullptr;
    }
    bool stopped = false;
    fd = OpenExisting(path, pause, &stopped);
    if (stopped) {
      message->clear();
      *code = kExitOk;
      return nullptr;
    }
  }
  if (fd < 0) {
    *message = "quarn610: cannot write " + Shown(path) + ": " + std::strerror(errno) + "\n";
    *code = kExitFailed;
    return nullptr;
  }
  return std::unique_ptr<FileOutput>(new FileOutput(fd, path, created));
}

bool FileOutput::Write(std::string_view text, std::string* error) {
  if (emptyPending_) {
    emptyPending_ = false;
    // Not a regular file (a pipe, a terminal): nothing to empty.
    if (syncToDisk_ && !CutAt(fd_, 0)) {
      *error = std::strerror(errno);
      return false;
    }
  }
  // Where the text starts, to take back a part of it that a full disk let
  // through: the file then ends with the last whole line.
  const long long start = syncToDisk_ ? Position(fd_) : -1;
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const long long n = WriteSome(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::strerror(n < 0 ? errno : EIO);
      if (start >= 0) CutAt(fd_, start);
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
    RemoveFile(path_);
    created_ = false;
  }
}

}  // namespace quarn
