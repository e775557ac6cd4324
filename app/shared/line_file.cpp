#include "app/shared/line_file.h"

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
#endif

}  // namespace

#ifdef _WIN32
int OpenLineFile(const std::string& path, int flags) {
  return ::_wopen(WidePath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
#else
int OpenLineFile(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
}
#endif

LineFile::LineFile(int fd) : fd_(fd), syncToDisk_(IsRegularFile(fd)) {}

LineFile::LineFile(int fd, std::string path, bool created)
    : fd_(fd),
      owned_(true),
      path_(std::move(path)),
      created_(created),
      emptyPending_(!created),
      syncToDisk_(IsRegularFile(fd)) {}

LineFile::~LineFile() {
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

std::unique_ptr<LineFile> LineFile::Create(const std::string& path, std::string* error) {
  const int fd = OpenLineFile(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<LineFile>(fd, path, true);
}

void LineFile::SyncLoop() {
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

bool LineFile::Write(std::string_view text, std::string* error) {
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
    syncer_ = std::thread(&LineFile::SyncLoop, this);
#else
    // Signals stay with the threads that wait for them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    syncer_ = std::thread(&LineFile::SyncLoop, this);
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

void LineFile::Discard() {
  if (created_ && !written_) {
    RemoveFile(path_);
    created_ = false;
  }
}

}  // namespace quarn
