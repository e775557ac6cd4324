// Started by start_bench: the program (its own entry, with the arguments
// given) or a bare Qt window of the program's size, each of which prints
// "painted" once its first window has painted and ends at once.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "app/cli/cli.h"

namespace {

class FirstPaint final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && widget != nullptr && widget->isWindow() && !seen_) {
      seen_ = true;
      // After the whole backing store has been painted, children included.
      QTimer::singleShot(0, [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

void WatchForFirstPaint() {
  qApp->installEventFilter(new FirstPaint);
}
Q_COREAPP_STARTUP_FUNCTION(WatchForFirstPaint)

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(635, 480);  // the program's outer size
    window.show();
    return QApplication::exec();
  }
  return quarn::RunQuarn610(argc, argv);
}
