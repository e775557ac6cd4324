#pragma once

#include <QString>

namespace quarn {

// Timer interval of the XY page for a speed position: 0 slowest (one tick a
// minute) to 4 fastest; unknown positions get the default 100 ms.
int XyTimerIntervalMs(int speedPosition);

// "KL<terminal> in V": the axis caption and the export's column title.
QString XyAxisCaption(int terminal);

}  // namespace quarn
