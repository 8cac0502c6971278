/*
 * Answers questions about a section by a linear search of the section table, so the names, icons
 * and tints given here cannot drift from it.
 */
#include "app/shell/sidebar_section.h"

#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"

namespace novra {

const SectionRow& sectionRow(SidebarSection section) {
    const std::vector<SectionRow>& rows = sectionRows();
    for (const SectionRow& row : rows) {
        if (row.section == section) return row;
    }
    // A value without a row gets the first one, so the table must not be empty.
    return rows.front();
}

std::string_view rawValue(SidebarSection section) { return sectionRow(section).raw; }

std::optional<SidebarSection> sidebarSectionFromRaw(std::string_view raw) {
    for (const SectionRow& row : sectionRows()) {
        if (row.raw == raw) return row.section;
    }
    return std::nullopt;
}

std::string navigationIdentifier(SidebarSection section) { return "nav." + std::string(rawValue(section)); }

std::string title(SidebarSection section, const LocalizationManager& localization) {
    const SectionTitle& title = sectionRow(section).title;
    // Only built-in titles use `localization`; a key goes through localized(), which is not handed
    // it.
    if (title.builtIn) return builtInString(*title.builtIn, localization.effectiveLanguage());
    return localized(title.key);
}

SidebarIcon icon(SidebarSection section) { return sectionRow(section).icon; }

Tint tint(SidebarSection section) { return sectionRow(section).tint; }

}  // namespace novra
