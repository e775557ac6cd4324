#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

#include "app/cli/link_options.h"
#include "device/adapters/adapter.h"

namespace quarn {

// What the program knows of a port before it opens it, and the settle time
// it reads it with.
struct PortPlan {
  AdapterInfo adapter;  // kind Unknown when nothing is known
  std::uint32_t settleUs = 0;
  std::string settleFrom = "the adapter's rule";  // where settleUs came from
};

// The plan for a port whose name leads to devicePath on the system (nullopt:
// the simulated box's port). The settle time is --settle's, else the
// settings file's, else the adapter's rule.
PortPlan PlanPort(const std::optional<std::string>& devicePath, const LinkOptions& options,
                  const QString& settingsFile);

// The port with what is behind it, as messages name it: "COM2 (/dev/ttyUSB0)".
std::string DescribePort(const std::string& port, const std::optional<std::string>& devicePath,
                         const LinkOptions& options);

}  // namespace quarn
