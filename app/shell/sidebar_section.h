#pragma once
// The sections of the main window: their stored raw values, the order the sidebar lists them in, and
// each one's title, icon and tint.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/design/palette.h"

namespace novra {

class LocalizationManager;

// In declaration order; the sidebar shows them in `kSidebarOrder`.
enum class SidebarSection { clean, analyze, projects, applications, duplicates, photos, aiData, monitor };

inline constexpr std::array<SidebarSection, 8> kAllSidebarSections{
    SidebarSection::clean,        SidebarSection::analyze,    SidebarSection::projects,
    SidebarSection::applications, SidebarSection::duplicates, SidebarSection::photos,
    SidebarSection::aiData,       SidebarSection::monitor};

// The tasks people come for first, then the live view, then the specialised cleaners.
inline constexpr std::array<SidebarSection, 8> kSidebarOrder{
    SidebarSection::clean,    SidebarSection::applications, SidebarSection::analyze, SidebarSection::monitor,
    SidebarSection::projects, SidebarSection::duplicates,   SidebarSection::photos,  SidebarSection::aiData};

// "clean", "aiData"…; also the tail of the row's accessibility identifier.
std::string_view rawValue(SidebarSection section);
// Exact, case-sensitive match of one of the eight raw values; anything else gives none.
std::optional<SidebarSection> sidebarSectionFromRaw(std::string_view raw);

// "nav.<raw value>".
std::string navigationIdentifier(SidebarSection section);

// The section's title in the effective interface language of `localization`.
std::string title(SidebarSection section, const LocalizationManager& localization);

// A row's icon: the brand leaf for Clean, otherwise a symbol name of the icon table.
struct SidebarIcon {
    bool isBrand = false;
    std::string_view symbol;  // empty for the brand leaf
};
SidebarIcon icon(SidebarSection section);

// The colour behind the selected row: a palette colour, or a fixed sRGB colour in both appearances.
Tint tint(SidebarSection section);

}  // namespace novra
