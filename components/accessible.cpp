#include "components/accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>

#include "components/analog_meter.h"
#include "components/chart.h"

namespace quarn {

namespace {

// A meter as a read-only gauge: its name is the widget's, its value the
// owner's number and text. Qt hands Indicator to AT-SPI as "unknown" and to
// UI Automation as a custom control, which screen readers pass over; a
// progress bar is one on both, read with its value, and not one to move.
class AccessibleMeter : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleMeter(AnalogMeter* meter)
      : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Meter().SpokenText();
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return Meter().SpokenValue(); }
  // The needle follows the box, not the user.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Meter().SpokenMax(); }
  QVariant minimumValue() const override { return Meter().SpokenMin(); }
  QVariant minimumStepSize() const override { return 0.0; }

 private:
  const AnalogMeter& Meter() const { return *static_cast<const AnalogMeter*>(object()); }
};

// A chart: named by its owner, described by its axes and points.
class AccessibleChart : public QAccessibleWidget {
 public:
  explicit AccessibleChart(ChartCore* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Description) return QAccessibleWidget::text(t);
    const auto& chart = *static_cast<const ChartCore*>(object());
    return ChartDescription(chart.CaptionX(), chart.Xmin(), chart.Xmax(), chart.CaptionY(),
                            chart.Ymin(), chart.Ymax(), chart.PointCount ? chart.PointCount() : 0,
                            QLocale());
  }
};

QAccessibleInterface* ControlInterface(const QString& className, QObject* object) {
  // Asked once per class up the object's chain: answer for the class itself.
  if (className == QLatin1String(AnalogMeter::staticMetaObject.className())) {
    if (auto* meter = qobject_cast<AnalogMeter*>(object)) return new AccessibleMeter(meter);
  }
  if (className == QLatin1String(ChartCore::staticMetaObject.className())) {
    if (auto* chart = qobject_cast<ChartCore*>(object)) return new AccessibleChart(chart);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  // Qt keeps one list of factories for the process.
  static const bool installed = [] {
    QAccessible::installFactory(&ControlInterface);
    return true;
  }();
  (void)installed;
}

QString ChartDescription(const QString& captionX, double xMin, double xMax, const QString& captionY,
                         double yMin, double yMax, int points, const QLocale& locale) {
  const auto range = [&locale](const QString& caption, double from, double to) {
    return QCoreApplication::translate("quarn::ChartDescription", "%1 von %2 bis %3")
        .arg(caption, locale.toString(from, 'g', 6), locale.toString(to, 'g', 6));
  };
  const QString count =
      points == 1 ? QCoreApplication::translate("quarn::ChartDescription", "1 Messpunkt")
                  : QCoreApplication::translate("quarn::ChartDescription", "%1 Messpunkte")
                        .arg(locale.toString(points));
  return range(captionX, xMin, xMax) + QStringLiteral(", ") + range(captionY, yMin, yMax) +
         QStringLiteral(", ") + count;
}

}  // namespace quarn
