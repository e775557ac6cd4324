#include "components/colors.h"

#include <array>

namespace quarn {

namespace {

struct SystemRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The classic system colour indices onto the nearest palette roles. Captions
// take the selection colours (active) and the dark gray (inactive), as the
// classic desktop scheme did; 3-D edges take the bevel roles.
constexpr std::array<SystemRole, 31> kSystemRoles{{
    {QPalette::Active, QPalette::Button},           // 0 scroll bar
    {QPalette::Active, QPalette::Dark},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Active, QPalette::Dark},             // 3 inactive caption
    {QPalette::Active, QPalette::Button},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::ButtonText},       // 7 menu text
    {QPalette::Active, QPalette::Text},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Button},           // 10 active border
    {QPalette::Active, QPalette::Button},           // 11 inactive border
    {QPalette::Active, QPalette::Dark},             // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlight text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 gray text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Active, QPalette::Midlight},         // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 info background
    {QPalette::Active, QPalette::Button},           // 25 (unused)
    {QPalette::Active, QPalette::Link},             // 26 hot light
    {QPalette::Active, QPalette::Highlight},        // 27 gradient active caption
    {QPalette::Active, QPalette::Dark},             // 28 gradient inactive caption
    {QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    {QPalette::Active, QPalette::Button},           // 30 menu bar
}};

}  // namespace

QRgb ResolveColor(TColor color, const QPalette& palette) {
  const auto u = static_cast<std::uint32_t>(color);
  if ((u & 0xFF000000u) == 0xFF000000u) {
    const std::uint32_t index = u & 0x00FFFFFFu;
    // An index the system does not know reads as black, as GetSysColor gives.
    if (index >= kSystemRoles.size()) return qRgb(0, 0, 0);
    const SystemRole& r = kSystemRoles[index];
    return palette.color(r.group, r.role).rgb() | 0xFF000000u;
  }
  return qRgb(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

}  // namespace quarn
