#include "app/viewer/viewer_chart.h"

namespace quarn {

namespace {
// The live charts' left margins: room for three label columns, or one.
constexpr int kTimeMargin = 70;
constexpr int kXyMargin = 60;
}  // namespace

ViewerChart::ViewerChart(bool timeStyle, QWidget* parent)
    : ChartCore(parent, state, timeStyle ? kTimeMargin : kXyMargin), timeStyle_(timeStyle) {}

void ViewerChart::DrawLinearYAxis() {
  DrawYAxis(timeStyle_);
}

}  // namespace quarn
