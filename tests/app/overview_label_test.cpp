#include <gtest/gtest.h>
#include <QLocale>

#include "app/overview/overview_label.h"

namespace quarn {
namespace {

TEST(OverviewLabelText, FiveWideTwoDecimalsThenVolt) {
  const std::pair<double, const char*> cases[] = {
      {0.0, " 0.00 V"},
      {5.0, " 5.00 V"},
      {-5.0097847358121, "-5.01 V"},
      {10.0, "10.00 V"},
      {-10.019569471624, "-10.02 V"},
      {0.004, " 0.00 V"},
      {-0.004, "-0.00 V"},
      {123.456, "123.46 V"},
      {1.005, " 1.00 V"},
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  for (const auto& [volts, text] : cases) {
    EXPECT_EQ(OverviewLabelText(volts, QLocale::c()), text) << volts;
    EXPECT_EQ(OverviewLabelText(volts, german), QString(text).replace('.', ',')) << volts;
  }
}

}  // namespace
}  // namespace quarn
