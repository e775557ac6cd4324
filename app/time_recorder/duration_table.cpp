#include "app/time_recorder/duration_table.h"

#include <QtGlobal>

namespace quarn {

// The texts are German; the page shows them translated. Every duration is a
// whole number of seconds and a whole multiple of its point count, so both
// divisions below are exact.
const std::array<DurationRow, 23> DurationTable{{
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  1 Sekunde"), 1000, 50, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  2 Sekunden"), 2000, 100, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  5 Sekunden"), 5000, 250, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "10 Sekunden"), 10000, 500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "20 Sekunden"), 20000, 1000, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "30 Sekunden"), 30000, 1000, 2},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "50 Sekunden"), 50000, 1000, 5},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "60 Sekunden"), 60000, 1000, 5},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  2 Minuten"), 120000, 1000, 10},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  5 Minuten"), 300000, 1000, 30},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "10 Minuten"), 600000, 1000, 50},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "20 Minuten"), 1200000, 1500, 100},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "30 Minuten"), 1800000, 1500, 200},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "50 Minuten"), 3000000, 1500, 500},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "60 Minuten"), 3600000, 1500, 600},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  2 Stunden"), 7200000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  3 Stunden"), 10800000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  4 Stunden"), 14400000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  6 Stunden"), 21600000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "  8 Stunden"), 28800000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "10 Stunden"), 36000000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "12 Stunden"), 43200000, 1500, 0},
    {QT_TRANSLATE_NOOP("quarn::TimePage", "24 Stunden"), 86400000, 1500, 0},
}};

std::int32_t TickIntervalMs(const DurationRow& row) {
  return row.points > 0 ? row.durationMs / row.points : 0;
}

std::int32_t TimeAxisEndS(const DurationRow& row) {
  return row.durationMs / 1000;
}

}  // namespace quarn
