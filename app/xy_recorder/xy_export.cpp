#include "app/xy_recorder/xy_export.h"

#include <algorithm>
#include <string>

#include "app/xy_recorder/xy_axis_and_speed.h"
#include "device/terminals.h"
#include "recordings/xy_lines.h"

namespace quarn {

namespace {

// Volts of one slot; a terminal without a slot gives what an unknown
// terminal gives.
double SlotVolts(const Sample& point, int terminal) {
  if (terminal < 2 || terminal > 7) return RawToVolts(terminal, 0);
  return RawToVolts(terminal, point.Terminal(terminal));
}

}  // namespace

QString XyExportText(std::span<const Sample> store, int count, int tx, int ty) {
  const std::size_t points = std::min(store.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::string text;
  text.reserve(points * 16);
  for (const Sample& point : store.first(points)) {
    AppendXyLine(text, SlotVolts(point, tx), SlotVolts(point, ty));
  }
  return XyAxisCaption(tx) + u'\t' + XyAxisCaption(ty) + QStringLiteral("\r\n") +
         QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quarn
