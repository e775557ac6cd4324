#include "app/link/link_reader.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QCoreApplication>
#include <QEvent>

#include "device/clock.h"
#include "device/port.h"
#include "device/read_cycle.h"

namespace quarn {

namespace {

// A vanished device is looked for, and a box that did not answer is read,
// once a second.
constexpr std::uint32_t kRetryMs = 1000;

QEvent::Type OutcomeEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

std::string DeviceOf(const std::string& settingsText) {
  return settingsText.substr(0, 4);
}

}  // namespace

LinkReader::LinkReader(LinkMode mode, QObject* parent) : QObject(parent), mode_(mode) {
  portOpen_ = quarn::PortIsOpen();
  if (mode_ == LinkMode::Thread) thread_ = std::thread([this] { RunLink(); });
}

LinkReader::~LinkReader() {
  Shutdown();
}

int LinkReader::AddClient(Tick tick) {
  ticks_.push_back(std::move(tick));
  pending_.push_back(false);
  return static_cast<int>(ticks_.size()) - 1;
}

void LinkReader::Request(int client) {
  if (shutDown_ || stopped_ || client < 0 || client >= static_cast<int>(ticks_.size())) return;
  const auto index = static_cast<std::size_t>(client);
  if (pending_[index]) return;
  pending_[index] = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    waiters_.insert(std::upper_bound(waiters_.begin(), waiters_.end(), client), client);
  }
  if (mode_ == LinkMode::Thread) {
    wake_.notify_all();
    return;
  }
  // Inline: a request made during a reading (or a tick) joins the loop below.
  if (serving_) return;
  serving_ = true;
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (waiters_.empty()) break;
    }
    ServeOne();
    Deliver();
  }
  serving_ = false;
}

int LinkReader::Open(const std::string& settingsText) {
  int result = 0;
  bool held = false;
  RunJob([&] {
    result = quarn::OpenPort(settingsText);
    held = quarn::PortIsOpen();
    link_.wanted = held ? settingsText : std::string();
    link_.state = held ? LinkState::Answering : LinkState::NoPort;
    link_.statusSeen = false;
    portOpen_ = held;
  });
  heldDevice_ = held ? DeviceOf(settingsText) : std::string();
  return result;
}

void LinkReader::PutLinesAtRest() {
  RunJob([] {
    SetDtr(false);
    SetRts(false);
    SetBreak(true);
  });
}

void LinkReader::ReleaseBreak() {
  RunJob([this] {
    SetBreak(false);
    link_.stopped = true;
  });
  stopped_ = true;
}

void LinkReader::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool LinkReader::PortIsOpen() const {
  // Inline, the link is this thread, and tests may open or close the port
  // behind the reader's back.
  return mode_ == LinkMode::Inline ? quarn::PortIsOpen() : portOpen_.load();
}

void LinkReader::RunLink() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!jobs_.empty()) {
      const std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      ++jobsDone_;
      jobDone_.notify_all();
      continue;
    }
    if (quit_) return;
    if (!waiters_.empty() && !link_.stopped) {
      lock.unlock();
      ServeOne();
      lock.lock();
      continue;
    }
    if (link_.state == LinkState::Gone && !link_.stopped && !link_.wanted.empty()) {
      // Looks for the device also when no page asks for readings.
      const std::uint32_t since = TimeGetTime() - link_.lastAttemptMs;
      const std::uint32_t left = since >= kRetryMs ? 0 : kRetryMs - since;
      if (wake_.wait_for(lock, std::chrono::milliseconds(left)) == std::cv_status::timeout) {
        lock.unlock();
        TryReopen();
        lock.lock();
      }
      continue;
    }
    wake_.wait(lock);
  }
}

void LinkReader::ServeOne() {
  Outcome outcome{.kind = Outcome::Kind::Reading, .reading = Take(), .clients = {}, .device = {}};
  bool post = false;
  {
    // Everybody who asked until now shares this reading.
    const std::lock_guard<std::mutex> lock(mutex_);
    outcome.clients.swap(waiters_);
    outcomes_.push_back(std::move(outcome));
    post = mode_ == LinkMode::Thread && !std::exchange(eventPosted_, true);
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(OutcomeEvent()));
}

LinkReading LinkReader::Take() {
  LinkReading reading;
  if (link_.state == LinkState::Gone && !TryReopen()) {
    reading.state = LinkState::Gone;
    reading.completedMs = TimeGetTime();
    return reading;
  }
  if (link_.state == LinkState::Silent) {
    const std::uint32_t now = TimeGetTime();
    if (now - link_.lastReadingMs < kRetryMs) {
      reading.state = LinkState::Silent;
      reading.completedMs = now;
      return reading;
    }
  }

  TakeStatusTally();
  const std::array<int, 7> raw = ReadSequence();
  std::copy(raw.begin() + 1, raw.end(), reading.values.raw.begin());
  reading.completedMs = TimeGetTime();
  link_.lastReadingMs = reading.completedMs;
  const StatusTally tally = TakeStatusTally();
  const bool unreadable = tally.reads > 0 && tally.unreadable == tally.reads;
  if (!quarn::PortIsOpen()) {
    reading.state = LinkState::NoPort;
  } else if (PortGone() || (unreadable && link_.statusSeen)) {
    // The status could be read before and no longer can: gone as well.
    Lose(reading.completedMs);
    reading.state = LinkState::Gone;
  } else {
    link_.statusSeen = link_.statusSeen || !unreadable;
    reading.state = tally.ready > 0 ? LinkState::Answering : LinkState::Silent;
  }
  if (!reading.HasValues()) reading.values = {};
  if (reading.state != LinkState::Gone) link_.state = reading.state;
  return reading;
}

bool LinkReader::TryReopen() {
  if (link_.stopped || link_.wanted.empty()) return false;
  const std::uint32_t now = TimeGetTime();
  if (now - link_.lastAttemptMs < kRetryMs) return false;
  link_.lastAttemptMs = now;
  // As at start-up: the open with its power-up pause, then the rest state.
  if (quarn::OpenPort(link_.wanted) <= 0) {
    quarn::ClosePort();  // one that opened but refused its settings is no use
    return false;
  }
  SetDtr(false);
  SetRts(false);
  SetBreak(true);
  link_.state = LinkState::Answering;  // until the next reading tells
  link_.statusSeen = false;
  portOpen_ = true;
  Push({.kind = Outcome::Kind::Back,
        .reading = {},
        .clients = {},
        .device = DeviceOf(link_.wanted)});
  return true;
}

void LinkReader::Lose(std::uint32_t now) {
  quarn::ClosePort();
  portOpen_ = false;
  link_.state = LinkState::Gone;
  link_.lastAttemptMs = now;
  Push({.kind = Outcome::Kind::Lost,
        .reading = {},
        .clients = {},
        .device = DeviceOf(link_.wanted)});
}

void LinkReader::Push(Outcome outcome) {
  bool post = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    outcomes_.push_back(std::move(outcome));
    post = mode_ == LinkMode::Thread && !std::exchange(eventPosted_, true);
  }
  if (post) QCoreApplication::postEvent(this, new QEvent(OutcomeEvent()));
}

void LinkReader::RunJob(const std::function<void()>& job) {
  if (shutDown_) return;
  if (mode_ == LinkMode::Inline) {
    job();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  jobs_.push_back(job);
  const std::uint64_t ticket = ++jobsQueued_;
  lock.unlock();
  wake_.notify_all();
  if (onPortJobQueued) onPortJobQueued();
  lock.lock();
  jobDone_.wait(lock, [&] { return jobsDone_ >= ticket; });
}

bool LinkReader::event(QEvent* event) {
  if (event->type() != OutcomeEvent()) return QObject::event(event);
  Deliver();
  return true;
}

void LinkReader::Deliver() {
  std::deque<Outcome> outcomes;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    outcomes.swap(outcomes_);
    eventPosted_ = false;
  }
  for (const Outcome& outcome : outcomes) {
    if (shutDown_) return;
    switch (outcome.kind) {
      case Outcome::Kind::Reading:
        for (const int client : outcome.clients) pending_[static_cast<std::size_t>(client)] = false;
        for (const int client : outcome.clients) {
          ticks_[static_cast<std::size_t>(client)](outcome.reading);
        }
        break;
      case Outcome::Kind::Lost:
      case Outcome::Kind::Back:
        // Only for the port the window holds: one chosen since is no news.
        if (outcome.device.empty() || outcome.device != heldDevice_) break;
        if (outcome.kind == Outcome::Kind::Lost) {
          emit PortLost(QString::fromStdString(outcome.device));
        } else {
          emit PortBack(QString::fromStdString(outcome.device));
        }
        break;
    }
  }
}

}  // namespace quarn
