#include "overview_label.h"

namespace quarn {

QString OverviewLabelText(double volts, const QLocale& locale) {
  // asprintf always writes ".", whatever the C locale says.
  QString text = QString::asprintf("%5.2f", volts);
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  return text + QStringLiteral(" V");
}

}  // namespace quarn
