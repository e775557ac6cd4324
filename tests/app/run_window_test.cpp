#include <future>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QIcon>
#include <QPaintEvent>
#include <QWidget>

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
  const int code = RunWindow(WindowOptions{}, nullptr, argc, argv);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);  // the window's own failure
  EXPECT_NE(message.find("no display"), std::string::npos) << message;
  EXPECT_NE(message.find("quarn610 read"), std::string::npos) << message;
  EXPECT_NE(message.find("xvfb-run"), std::string::npos) << message;
}

TEST(RunWindow, TheProgramIsKnownByItsNameVersionMenuEntryAndIcon) {
  SetProgramIdentity();
  SetProgramIcon(IconPictures());
  EXPECT_EQ(QCoreApplication::applicationName(), "quarn610");
  EXPECT_EQ(QCoreApplication::applicationVersion(), QUARN_VERSION);
  EXPECT_EQ(QGuiApplication::desktopFileName(), "quarn610");
  const QIcon icon = QGuiApplication::windowIcon();
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    const QImage picture = icon.pixmap(size).toImage();
    EXPECT_EQ(picture.size(), QSize(size, size));
    // The navy ground above the dial, not an empty picture.
    EXPECT_EQ(picture.pixelColor(size / 2, size / 8).blue(), 0x80) << size;
  }
}

// The window system gets the icon only after the window's first paint, and
// then every picture of it.
TEST(RunWindow, TheIconComesOnceTheWindowHasPainted) {
  QGuiApplication::setWindowIcon(QIcon());
  QWidget window;
  SetIconAfterFirstPaint(window, std::async(std::launch::deferred, IconPictures));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
  QPaintEvent paint(QRect(0, 0, 10, 10));
  QCoreApplication::sendEvent(&window, &paint);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(QGuiApplication::windowIcon().availableSizes().size(), 7);
}

}  // namespace
}  // namespace quarn
