#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quarn {

// A sysfs tree made under a temporary root (removed at the end), with the
// pieces the kernel lays out for a tty. Needs symbolic links: POSIX only.
class FakeSysfs {
 protected:
  explicit FakeSysfs(const std::string& name)
      : root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(root);
  }
  ~FakeSysfs() { std::filesystem::remove_all(root); }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  // dir/driver -> the driver's directory under bus/<bus>/drivers.
  void DriverLink(const std::filesystem::path& dir, const std::string& bus,
                  const std::string& driver) const {
    const std::filesystem::path target = root / "bus" / bus / "drivers" / driver;
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directory_symlink(target, dir / "driver");
  }
  // class/tty/<tty> -> <device>/tty/<tty>, whose "device" links back up.
  void TtyLinks(const std::string& tty, const std::filesystem::path& device) const {
    const std::filesystem::path node = device / "tty" / tty;
    std::filesystem::create_directories(node);
    std::filesystem::create_directory_symlink(device, node / "device");
    std::filesystem::create_directories(root / "class" / "tty");
    std::filesystem::create_directory_symlink(node, root / "class" / "tty" / tty);
  }

  const std::filesystem::path root;
};

}  // namespace quarn
