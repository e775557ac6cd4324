#pragma once

#include <QLocale>
#include <QString>

namespace quarn {

// Lets screen readers read the drawn controls: a meter gives its value and
// range, a chart what it shows. Installing twice does nothing; the controls
// install it themselves when made.
void InstallAccessibleControls();

// What a screen reader hears of a chart: both axes with their ranges and the
// number of points, numbers in the given locale:
// "t in s von 0 bis 10, U in V von -10 bis 10, 25 Messpunkte".
QString ChartDescription(const QString& captionX, double xMin, double xMax, const QString& captionY,
                         double yMin, double yMax, int points, const QLocale& locale);

}  // namespace quarn
