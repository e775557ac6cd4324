#pragma once

#include <QTest>

namespace quarn::test {

// Runs the event loop until done() holds; false if it did not within a
// minute. Qt's Windows event dispatcher can miss the wake-up for an event
// posted from another thread (seen under Wine), so this looks again every
// few milliseconds instead of waiting for more events; the minute guards
// against a hang and measures nothing.
template <typename Done>
[[nodiscard]] bool WaitUntil(Done done) {
  return QTest::qWaitFor(done, 60'000);
}

}  // namespace quarn::test
