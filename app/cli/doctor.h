#pragma once

#include <iosfwd>
#include <string>

#include "app/cli/port_plan.h"

namespace quarn {

class BoxLink;
class PortLinks;

// The doctor command: what the adapter behind `port` can do, how long its
// line calls take, and whether the box answers through it. Exit codes as read.
int DoctorCommand(BoxLink& link, const BoxPort& port, const std::string& description,
                  const PortPlan& plan, std::ostream& out, std::ostream& err);

// Takes count readings through each link, one after the other, and tells
// the time per reading of each, the largest difference between them and
// whether bit-bang is worth it. Not answering: a link gave no readings.
int CompareLinks(BoxLink& lineLink, BoxLink& bitbangLink, const BoxPort& port, int count,
                 std::ostream& out);

// The doctor as the program runs it on the link that links made for port:
// it first tells when bit-bang could read the port's adapter, and after a
// doctor through bit-bang compares bit-bang with the line link.
int RunDoctorCommand(PortLinks& links, BoxLink& link, const BoxPort& port,
                     const std::string& description, const PortPlan& plan, std::ostream& out,
                     std::ostream& err);

}  // namespace quarn
