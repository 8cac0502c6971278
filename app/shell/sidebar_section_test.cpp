#include "app/shell/sidebar_section.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"

namespace novra {
namespace {

TEST(SidebarSectionTest, RawValuesRoundTripOnlyWhenExact) {
    for (SidebarSection section : kAllSidebarSections) {
        EXPECT_EQ(sidebarSectionFromRaw(rawValue(section)), section) << rawValue(section);
    }
    for (const char* raw : {"Clean", "CLEAN", "aidata", "AIData", "", "settings"}) {
        EXPECT_EQ(sidebarSectionFromRaw(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(navigationIdentifier(SidebarSection::aiData), "nav.aiData");
}

TEST(SidebarSectionTest, SidebarOrderDiffersFromDeclarationOrderAndListsEverySectionOnce) {
    std::vector<std::string> shown;
    for (SidebarSection section : kSidebarOrder) shown.emplace_back(rawValue(section));
    EXPECT_EQ(shown, (std::vector<std::string>{"clean", "applications", "analyze", "monitor", "projects",
                                               "duplicates", "photos", "aiData"}));
}

TEST(SidebarSectionTest, TintsArePaletteColoursOrFixedOnes) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget widget;
        widget.setPalette(Palette::qtPalette(appearance));
        EXPECT_EQ(tint(SidebarSection::clean).resolve(&widget), Palette::accent(appearance));
        EXPECT_EQ(tint(SidebarSection::analyze).resolve(&widget), Palette::success(appearance));
        EXPECT_EQ(tint(SidebarSection::monitor).resolve(&widget), Palette::teal(appearance));
        EXPECT_EQ(tint(SidebarSection::projects).resolve(&widget), QColor(165, 154, 118));
        EXPECT_EQ(tint(SidebarSection::aiData).resolve(&widget), QColor(138, 127, 184));
    }
    EXPECT_TRUE(icon(SidebarSection::clean).isBrand);
    EXPECT_EQ(icon(SidebarSection::aiData).symbol, "brain");
}

TEST(SidebarSectionTest, TitlesFollowTheInterfaceLanguage) {
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    MemoryPreferenceStore defaults;
    LocalizationManager localization(defaults);
    localization.setLanguageOverride(AppLanguage::en);
    EXPECT_EQ(title(SidebarSection::applications, localization), "Apps");
    EXPECT_EQ(title(SidebarSection::aiData, localization), "AI Data");
    EXPECT_EQ(title(SidebarSection::monitor, localization), "Monitor");

    localization.setLanguageOverride(AppLanguage::de);
    EXPECT_EQ(title(SidebarSection::clean, localization), "Bereinigen");
    EXPECT_NE(title(SidebarSection::monitor, localization), "");
    EXPECT_EQ(title(SidebarSection::monitor, localization), localized("Monitor"));
    localization.setLanguageOverride(AppLanguage::ja);
    EXPECT_NE(title(SidebarSection::monitor, localization), "Monitor");
    setMainResourceDirectoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace novra
