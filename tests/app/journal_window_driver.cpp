// The program, started as a user starts it, with a time recording started in
// its window as soon as it shows. stdout says how far the run is:
//
//   "samples N PATH"  whenever the page has kept N samples; PATH is the
//                     file the run is journalled in (empty: none)
//   "note TEXT"       once, when the page says its journal is not written
#include <cstdio>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/time_recorder/time_page.h"
#include "app/window/main_window.h"
#include "tests/support/window_driver_main.h"

namespace quarn {
namespace {

using test::Say;

void Drive(MainWindow& window) {
  TimePage& page = *window.timePage();
  window.tabs()->setCurrentWidget(&page);
  // Two minutes: a sample every 120 ms, long enough to be killed running.
  page.ui().durationBox->setCurrentIndex(8);
  page.DurationChanged();
  page.ui().startButton->click();
  auto* look = new QTimer(&window);
  QObject::connect(look, &QTimer::timeout, &window, [&page, count = -1, noted = false]() mutable {
    if (page.StoreCount() != count) {
      count = page.StoreCount();
      Say("samples " + std::to_string(count) + " " + page.JournalPath().toStdString());
    }
    if (!noted && !page.JournalNote().isEmpty()) {
      noted = true;
      Say("note " + page.JournalNote().toStdString());
    }
  });
  look->start(5);
}

}  // namespace

namespace test {

void DriveWindow(MainWindow& window) {
  Drive(window);
}

}  // namespace test
}  // namespace quarn
