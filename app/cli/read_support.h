#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "device/box_link.h"

namespace quarn {

// What read, record and doctor share: opening the box's port, the verdict on
// a reading and the messages for what went wrong. Each Report function
// writes its message to err and returns the exit code.

// Why the port could not be opened, or why it cannot carry the box.
int ReportOpenFailure(const std::string& port, OpenStatus why, std::ostream& err);

// Opens the port on the link for the box; kExitOk, or the exit code after
// saying why not.
int OpenForTheBox(BoxLink& link, const BoxPort& port, const std::string& description,
                  std::ostream& err);

// After a reading: kExitOk if the box answered, or the exit code after saying
// why the reading is worthless. Without `kept` in read's words; with it in
// record's, which tell how many samples were kept before.
int CheckReading(const BoxReading& reading, const std::string& description,
                 std::optional<std::uint64_t> kept, std::ostream& err);

// "; the 3 samples before are kept", or nothing before the first sample.
std::string Kept(std::uint64_t samples);

// Closes the link when a command is done with it, whatever way it ends.
class ClosedAtEnd {
 public:
  explicit ClosedAtEnd(BoxLink& link) : link_(link) {}
  ~ClosedAtEnd() { link_.Close(); }
  ClosedAtEnd(const ClosedAtEnd&) = delete;
  ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

 private:
  BoxLink& link_;
};

}  // namespace quarn
