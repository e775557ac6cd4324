#include "app/overview/overview_label.h"

#include "device/terminals.h"

namespace quarn {

QString OverviewLabelText(double volts, const QLocale& locale) {
  QString text = QString::fromStdString(VoltsText(volts, 5));
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  return text + QStringLiteral(" V");
}

}  // namespace quarn
