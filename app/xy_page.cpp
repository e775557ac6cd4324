// The XY recorder page.

#include "form1.h"

// STUB: to be implemented.
namespace quarn {
void TForm1::CHXChange() {}
void TForm1::CHYChange() {}
void TForm1::XYTIMEChange() {}
void TForm1::Button2Click() {}
void TForm1::xytimerTimer() {}
void TForm1::xydiagramPainted() {}
void TForm1::SpeedButton3Click() {}
}  // namespace quarn
