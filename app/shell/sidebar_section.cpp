#include "app/shell/sidebar_section.h"

#include "app/core/language/built_in_strings.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"

namespace novra {

std::string_view rawValue(SidebarSection section) {
    switch (section) {
        case SidebarSection::clean:
            return "clean";
        case SidebarSection::analyze:
            return "analyze";
        case SidebarSection::projects:
            return "projects";
        case SidebarSection::applications:
            return "applications";
        case SidebarSection::duplicates:
            return "duplicates";
        case SidebarSection::photos:
            return "photos";
        case SidebarSection::aiData:
            return "aiData";
        case SidebarSection::monitor:
            return "monitor";
    }
    return "clean";
}

std::optional<SidebarSection> sidebarSectionFromRaw(std::string_view raw) {
    for (SidebarSection section : kAllSidebarSections) {
        if (rawValue(section) == raw) return section;
    }
    return std::nullopt;
}

std::string navigationIdentifier(SidebarSection section) { return "nav." + std::string(rawValue(section)); }

std::string title(SidebarSection section, const LocalizationManager& localization) {
    const AppLanguage language = localization.effectiveLanguage();
    switch (section) {
        case SidebarSection::clean:
            return builtInString(BuiltInStringKey::navClean, language);
        case SidebarSection::analyze:
            return builtInString(BuiltInStringKey::navAnalyze, language);
        case SidebarSection::projects:
            return builtInString(BuiltInStringKey::navProjects, language);
        case SidebarSection::applications:
            return builtInString(BuiltInStringKey::navApplications, language);
        case SidebarSection::duplicates:
            return builtInString(BuiltInStringKey::navDuplicates, language);
        case SidebarSection::photos:
            return builtInString(BuiltInStringKey::navPhotos, language);
        case SidebarSection::aiData:
            return builtInString(BuiltInStringKey::navAIData, language);
        // The built-in table has no Monitor entry; the string tables carry it.
        case SidebarSection::monitor:
            return localized("Monitor");
    }
    return {};
}

SidebarIcon icon(SidebarSection section) {
    switch (section) {
        case SidebarSection::clean:
            return {true, {}};
        case SidebarSection::analyze:
            return {false, "waveform.path.ecg.rectangle.fill"};
        case SidebarSection::projects:
            return {false, "folder.fill"};
        case SidebarSection::applications:
            return {false, "square.stack.3d.up.fill"};
        case SidebarSection::duplicates:
            return {false, "doc.on.doc.fill"};
        case SidebarSection::photos:
            return {false, "photo.on.rectangle.angled"};
        case SidebarSection::aiData:
            return {false, "brain"};
        case SidebarSection::monitor:
            return {false, "waveform.path.ecg"};
    }
    return {};
}

Tint tint(SidebarSection section) {
    switch (section) {
        case SidebarSection::clean:
        case SidebarSection::duplicates:
            return PaletteColor::accent;
        case SidebarSection::analyze:
            return PaletteColor::success;
        case SidebarSection::applications:
        case SidebarSection::monitor:
            return PaletteColor::teal;
        case SidebarSection::projects:
            return PaletteColor::sand;
        case SidebarSection::photos:
            return PaletteColor::rose;
        case SidebarSection::aiData:
            return PaletteColor::lavender;
    }
    return PaletteColor::accent;
}

}  // namespace novra
