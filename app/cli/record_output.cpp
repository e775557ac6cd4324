#include "app/cli/record_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/shown_text.h"

namespace quarn {

namespace {

#ifndef _WIN32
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
  return OpenLineFile(path, _O_WRONLY);
#else
  if (!pause) return OpenLineFile(path, O_WRONLY);
  for (;;) {
    const int fd = OpenLineFile(path, O_WRONLY | O_NONBLOCK);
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

std::unique_ptr<FileOutput> FileOutput::Open(const std::string& path, bool force,
                                             std::string* message, int* code,
                                             const std::function<bool()>& pause) {
  // Created exclusively, so no other file is ever replaced by accident; with
  // force an existing one is opened as it is and emptied at the first line.
  int fd = OpenLineFile(path, O_WRONLY | O_CREAT | O_EXCL);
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
  return std::unique_ptr<FileOutput>(new FileOutput(std::make_unique<LineFile>(fd, path, created)));
}

}  // namespace quarn
