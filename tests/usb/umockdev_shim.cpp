// Preloaded before umockdev's own library, it mends two of that library's
// wrappers for the emulated ttys of the tests:
// - isatty answers 0 for an emulated tty that is not major 4; here a tty is
//   whatever answers TCGETS (which the testbed's handler does);
// - realpath corrupts its heap when it resolves an emulated tty, which the
//   testbed makes a link into /dev/pts; here an emulated node under /dev
//   resolves to itself, as a real device node does.
#include <dlfcn.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

int isatty(int fd) noexcept {
  // The kernel's struct termios: 36 bytes.
  unsigned char termios[64];
  if (ioctl(fd, TCGETS, termios) == 0) return 1;
  errno = ENOTTY;
  return 0;
}

char* realpath(const char* path, char* resolved) noexcept {
  using Realpath = char* (*)(const char*, char*);
  static const auto next = reinterpret_cast<Realpath>(dlsym(RTLD_NEXT, "realpath"));
  const char* root = getenv("UMOCKDEV_DIR");
  if (root != nullptr && path != nullptr && strncmp(path, "/dev/", 5) == 0) {
    char inside[PATH_MAX];
    struct stat st;
    if (snprintf(inside, sizeof inside, "%s%s", root, path) < static_cast<int>(sizeof inside) &&
        lstat(inside, &st) == 0 && S_ISLNK(st.st_mode) && strlen(path) < PATH_MAX) {
      char target[PATH_MAX];
      const ssize_t n = readlink(inside, target, sizeof target - 1);
      if (n > 0) {
        target[n] = '\0';
        if (strncmp(target, "/dev/pts/", 9) == 0) {
          if (resolved == nullptr) return strdup(path);
          return strcpy(resolved, path);
        }
      }
    }
  }
  return next(path, resolved);
}

}  // extern "C"
