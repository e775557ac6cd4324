#include <gtest/gtest.h>

// Built where umockdev is not installed: the emulated FTDI chips need it.
TEST(FtdiUsb, NeedsUmockdev) {
  GTEST_SKIP() << "umockdev (umockdev-1.0, with its preload library) is not installed: the "
                  "program was not tried against FTDI chips emulated at the kernel's USB "
                  "interface; scripts/install-deps.sh installs it";
}
