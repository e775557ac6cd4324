#include "app/cli/port_plan.h"

#include <algorithm>

#include "app/cli/shown_text.h"
#include "app/window/settings.h"
#ifdef _WIN32
#include "device/adapters/win32_adapter.h"
#endif

namespace quarn {

namespace {

// The settings key of the settle time in microseconds; absent or negative:
// the adapter's rule.
const QString kSettleKey = QStringLiteral("Settle");

AdapterInfo AdapterOf(const std::optional<std::string>& devicePath, const LinkOptions& options) {
  if (!devicePath) return SimulatedAdapter(options.cachedStatusUs);
#ifdef _WIN32  // through SetupAPI
  return LookUpComPortAdapter(*devicePath);
#else  // through sysfs
  return LookUpAdapter(*devicePath);
#endif
}

}  // namespace

PortPlan PlanPort(const std::optional<std::string>& devicePath, const LinkOptions& options,
                  const QString& settingsFile) {
  PortPlan plan;
  plan.adapter = AdapterOf(devicePath, options);
  const int stored = Settings(settingsFile).ReadInt(kSettleKey, -1);
  if (options.settleUs) {
    plan.settleUs = *options.settleUs;
    plan.settleFrom = "--settle";
  } else if (stored >= 0) {
    plan.settleUs = std::min(static_cast<std::uint32_t>(stored), kMaxSettleUs);
    plan.settleFrom = "the settings file";
  } else {
    plan.settleUs = DefaultSettleUs(plan.adapter);
  }
  return plan;
}

std::string DescribePort(const std::string& port, const std::optional<std::string>& devicePath,
                         const LinkOptions& options) {
  return devicePath                ? port + " (" + Shown(*devicePath) + ")"
         : options.simulateBitbang ? port + " (simulated box behind an FTDI chip)"
                                   : port + " (simulated box)";
}

int RememberedPortNumber(const QString& settingsFile) {
  return Settings(settingsFile).ReadInt(QStringLiteral("COM"), 2);
}

std::optional<std::string> BoxPortName(int number) {
  if (number < 1 || number > 3) return std::nullopt;
  return "COM" + std::to_string(number);
}

}  // namespace quarn
