#include <string>

#include <gtest/gtest.h>

#include "app/cli/run_window.h"
#include "tests/app/scoped_env.h"

namespace quarn {
namespace {

TEST(RunWindow, WithoutADisplayItSaysSoNamesTheHeadlessCommandAndFails) {
  const test::ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
  const test::ScopedEnv display("DISPLAY", nullptr);
  const test::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  int argc = 1;
  char name[] = "quarn610";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStderr();
  const int code = RunWindow(WindowOptions{}, argc, argv);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);  // the window's own failure
  EXPECT_NE(message.find("no display"), std::string::npos) << message;
  EXPECT_NE(message.find("quarn610 read"), std::string::npos) << message;
  EXPECT_NE(message.find("xvfb-run"), std::string::npos) << message;
}

}  // namespace
}  // namespace quarn
