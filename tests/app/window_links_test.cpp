#include <array>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/cli/links.h"
#include "app/overview/overview_page.h"
#include "app/window/main_window.h"
#include "components/analog_meter.h"
#include "device/clock.h"
#include "tests/support/fake_clock.h"

namespace quarn {
namespace {

// The window's link reads the simulated chip's port in bit-bang mode and the
// other ports through their line calls, whichever port the user clicks.
TEST(WindowLinks, EachPortTheUserClicksIsReadItsOwnWay) {
  FakeUsClock clock{0, 10};
  const ScopedClock clockInUse(&clock);
  QTemporaryDir dir;
  const QString settings = dir.filePath("QUARN610.INI");
  const std::array<int, 6> values{1, 100, 500, 700, 1000, 1023};
  LinkOptions options;
  options.simulate = true;
  options.simulateBitbang = true;
  options.constantReadings = values;
  PortLinks links(options, settings);
  std::ostringstream err;
  std::unique_ptr<BoxLink> link = links.ForWindow("COM2", err);
  ASSERT_NE(link, nullptr);
  MainWindow window(settings, std::move(link), LinkMode::Inline);
  window.show();  // opens the remembered port, COM2
  const OverviewPage::Ui& ui = window.overviewPage()->ui();
  for (const int button : {1, 0, 2, 1}) {
    const std::string port = "COM" + std::to_string(button + 1);
    QTest::mouseClick(ui.portButtons[button], Qt::LeftButton);
    EXPECT_TRUE(ui.portButtons[button]->isChecked()) << port;
    EXPECT_EQ(links.ReadsThroughBitbang(port), port == "COM2");
    window.overviewPage()->RequestReading();
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(ui.meters[i]->Value(), values[i]) << port << " terminal " << i + 2;
    }
  }
}

}  // namespace
}  // namespace quarn
