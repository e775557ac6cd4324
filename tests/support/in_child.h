#pragma once

#include <functional>

#ifdef _WIN32
#include <cstdint>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace quarn::test {

#ifdef _WIN32
using rlim_t = std::uint64_t;
constexpr rlim_t RLIM_INFINITY = ~rlim_t{0};

// Windows has no fork, no user to drop to and no file size limit: fn runs
// here, and a call that needs either of the others gives false (the tests
// that make one are not run on Windows).
inline bool InChild(const std::function<bool()>& fn, bool asUser,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
  if (asUser || fileSizeLimit != RLIM_INFINITY) return false;
  return fn();
}
#else
// Runs fn in a forked child and gives its result (false also when the child
// could not run it). asUser drops root first, since root writes into
// read-only folders; a file size limit makes a write beyond it fail with
// EFBIG, the way a full disk fails.
inline bool InChild(const std::function<bool()>& fn, bool asUser,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (asUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    if (fileSizeLimit != RLIM_INFINITY) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace quarn::test
