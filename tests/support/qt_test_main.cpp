#include <gtest/gtest.h>
#include <QApplication>

#include "components/fonts.h"

// Tests that need widgets get an offscreen QApplication; setting the platform
// here lets gtest_discover_tests list them on a machine without a display.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quarn::InstallFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
