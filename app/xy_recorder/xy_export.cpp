#include "app/xy_recorder/xy_export.h"

#include <algorithm>
#include <string>

#include "app/xy_recorder/xy_axis_and_speed.h"
#include "device/terminals.h"

namespace quarn {

namespace {

// Volts of one slot; a terminal without a slot gives what an unknown
// terminal gives.
double SlotVolts(const XyRecord& record, int terminal) {
  if (terminal < 0 || terminal >= static_cast<int>(record.size())) return RawToVolts(terminal, 0);
  return RawToVolts(terminal, record[static_cast<std::size_t>(terminal)]);
}

// Fixed, two decimals, with a comma, under every locale.
void AppendVolts(std::string& text, double volts) {
  std::string field = VoltsText(volts);
  std::replace(field.begin(), field.end(), '.', ',');
  text += field;
}

}  // namespace

QString XyExportText(std::span<const XyRecord> store, int count, int tx, int ty) {
  const std::size_t points = std::min(store.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::string text;
  text.reserve(points * 16);
  for (const XyRecord& record : store.first(points)) {
    AppendVolts(text, SlotVolts(record, tx));
    text += '\t';
    AppendVolts(text, SlotVolts(record, ty));
    text += "\r\n";
  }
  return XyAxisCaption(tx) + u'\t' + XyAxisCaption(ty) + QStringLiteral("\r\n") +
         QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quarn
