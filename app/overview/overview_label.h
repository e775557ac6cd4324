#pragma once

#include <QLocale>
#include <QString>

namespace quarn {

// The overview's value text: volts as "%5.2f" followed by " V", with the
// decimal separator of the given locale.
QString OverviewLabelText(double volts, const QLocale& locale);

}  // namespace quarn
