#pragma once

#include <cstdlib>
#include <string>

namespace quarn::test {

#ifdef _WIN32
inline void setenv(const char* name, const char* value, int) {
  _putenv_s(name, value);
}
inline void unsetenv(const char* name) {
  _putenv_s(name, "");
}
#endif

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace quarn::test
