#pragma once

#include <iosfwd>
#include <string>

#include "app/cli/port_plan.h"

namespace quarn {

class BoxLink;

// The read command on a link: opens `port`, takes one reading and
// prints one line per terminal, or a message naming `description` on err.
// The plan refuses a port that cannot carry the box. Leaves the link closed.
int ReadCommand(BoxLink& link, const BoxPort& port, const std::string& description,
                std::ostream& out, std::ostream& err, const PortPlan& plan = {});

}  // namespace quarn
