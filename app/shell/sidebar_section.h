#pragma once
// The sections of the main window, each described by one row of the section table: its stored raw value,
// its title, icon and tint in the sidebar, the words of the links that open it and the factory of its
// screen. A new section adds its value to `SidebarSection` and its row to the table; everything that
// lists, names, draws, links or builds sections reads the table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/language/built_in_strings.h"
#include "app/ui/design/palette.h"

class QWidget;

namespace novra {

class AppContext;
class ContentView;
class LocalizationManager;

enum class SidebarSection { clean, analyze, projects, applications, duplicates, photos, aiData, monitor };

// A section's title: a built-in text, which every interface language carries whatever the string tables
// hold, or else the English key of a string-table text.
struct SectionTitle {
    std::optional<BuiltInStringKey> builtIn{};
    std::string_view key{};
};

// A row's icon: the brand leaf, or a symbol name of the icon table.
struct SidebarIcon {
    bool isBrand = false;
    std::string_view symbol{};  // empty for the brand leaf
};

// What a link does once its section is selected.
enum class LinkStep {
    none,
    requestQuickClean,  // raises the shared maintenance model's Quick Clean request
    startScan,          // raises the main view's automatic scan start
};

// "novra://<word>" selects the section, then takes `step`.
struct SectionLink {
    std::string_view word;
    LinkStep step = LinkStep::none;
};

// Builds the section's screen over the application's shared objects, which outlive it; the main view
// takes ownership.
using SectionScreenMaker = QWidget* (*)(AppContext& context, ContentView& view);

struct SectionRow {
    SidebarSection section;
    // "clean", "aiData"…: stored, and the tail of the row's accessibility identifier.
    std::string_view raw;
    SectionTitle title;
    SidebarIcon icon;
    // The colour behind the selected row: a palette colour, or a fixed sRGB colour in both appearances.
    Tint tint;
    // None: no link opens the section.
    std::vector<SectionLink> links;
    SectionScreenMaker makeScreen;
};

// The section table: every section once, in the order the sidebar lists them. It sits beside the
// screens' factories (section_screens.cpp).
const std::vector<SectionRow>& sectionRows();
// The section's row.
const SectionRow& sectionRow(SidebarSection section);

// "clean", "aiData"…
std::string_view rawValue(SidebarSection section);
// Exact, case-sensitive match of a section's raw value; anything else gives none.
std::optional<SidebarSection> sidebarSectionFromRaw(std::string_view raw);

// "nav.<raw value>".
std::string navigationIdentifier(SidebarSection section);

// The section's title in the effective interface language of `localization`.
std::string title(SidebarSection section, const LocalizationManager& localization);

SidebarIcon icon(SidebarSection section);
Tint tint(SidebarSection section);

}  // namespace novra
