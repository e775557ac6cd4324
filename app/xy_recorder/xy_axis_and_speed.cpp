#include "app/xy_recorder/xy_axis_and_speed.h"

namespace quarn {

int XyTimerIntervalMs(int speedPosition) {
  switch (speedPosition) {
    case 0:
      return 60000;
    case 1:
      return 5000;
    case 2:
      return 1000;
    case 4:
      return 10;
    default:
      return 100;
  }
}

QString XyAxisCaption(int terminal) {
  return QStringLiteral("KL%1 in V").arg(terminal);
}

}  // namespace quarn
