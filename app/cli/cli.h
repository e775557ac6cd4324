#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "device/adapter.h"

namespace quarn {

// Exit codes of the command line; the README lists them.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,        // anything not listed below
  kExitUsage = 2,         // bad command line, or no port to read from
  kExitNotFound = 3,      // the port's device does not exist
  kExitBusy = 4,          // another program holds the port
  kExitPermission = 5,    // no permission to open the device (dialout group)
  kExitNotSerial = 6,     // the device is not a serial port
  kExitNotAnswering = 7,  // the box never raised DSR (or the port has no status lines)
};

// Runs the program with its command line; returns the exit code.
int RunQuarn610(int argc, char** argv);
// The same, with the program's output and messages going to the given streams.
int RunQuarn610(int argc, char** argv, std::ostream& out, std::ostream& err);

class BoxLink;

// What the program knows of a port before it opens it, and the settle time
// it reads it with.
struct PortPlan {
  AdapterInfo adapter;  // kind Unknown when nothing is known
  std::uint32_t settleUs = 0;
  std::string settleFrom = "the adapter's rule";  // where settleUs came from
};

// The read command on a link: opens `port` ("COM2"), takes one reading and
// prints one line per terminal, or a message naming `description` on err.
// The plan refuses a port that cannot carry the box. Leaves the link closed.
int ReadCommand(BoxLink& link, const std::string& port, const std::string& description,
                std::ostream& out, std::ostream& err, const PortPlan& plan = {});

// The doctor command: what the adapter behind `port` can do, how long its
// line calls take, and whether the box answers through it. Exit codes as read.
// Takes count readings through each link, one after the other, and tells
// the time per reading of each, the largest difference between them and
// whether bit-bang is worth it. Not answering: a link gave no readings.
int CompareLinks(BoxLink& lineLink, BoxLink& bitbangLink, const std::string& port, int count,
                 std::ostream& out);
int DoctorCommand(BoxLink& link, const std::string& port, const std::string& description,
                  const PortPlan& plan, std::ostream& out, std::ostream& err);

}  // namespace quarn
