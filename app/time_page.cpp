// The time recorder page.

#include "form1.h"

// STUB: to be implemented.
namespace quarn {
void TForm1::CH1Click() {}
void TForm1::YTBUTTONClick() {}
void TForm1::timeytChange() {}
void TForm1::yttimerTimer() {}
void TForm1::ytdiagramPainted() {}
void TForm1::SpeedButton1Click() {}
std::uint32_t TForm1::RunClock(bool) {
  return 0;
}
}  // namespace quarn
