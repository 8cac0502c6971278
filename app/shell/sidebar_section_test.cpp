/*
 * Checks the real section table through the lookups built on it: raw values in both directions,
 * the order of the rows, tints, symbols and titles. Most tests walk the rows, so a new section is
 * covered as soon as it has one, but the order test spells out the whole list and has to be
 * extended by hand.
 */
#include "app/shell/sidebar_section.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/ui/design/symbol_icons.h"

namespace novra {
namespace {

TEST(SidebarSectionTest, RawValuesRoundTripOnlyWhenExact) {
    for (const SectionRow& row : sectionRows()) {
        EXPECT_EQ(sidebarSectionFromRaw(rawValue(row.section)), row.section) << row.raw;
        // Compares addresses: the lookup must return the table's own row, not a copy. A second row
        // for the same section fails here too, because the search stops at the first.
        EXPECT_EQ(&sectionRow(row.section), &row) << row.raw;
    }
    for (const char* raw : {"Clean", "CLEAN", "aidata", "AIData", "", "settings"}) {
        EXPECT_EQ(sidebarSectionFromRaw(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(navigationIdentifier(SidebarSection::aiData), "nav.aiData");
}

TEST(SidebarSectionTest, SidebarOrderDiffersFromDeclarationOrderAndListsEverySectionOnce) {
    std::vector<std::string> shown;
    for (const SectionRow& row : sectionRows()) shown.emplace_back(rawValue(row.section));
    EXPECT_EQ(shown, (std::vector<std::string>{"clean", "applications", "analyze", "monitor", "projects",
                                               "duplicates", "photos", "aiData"}));
}

TEST(SidebarSectionTest, TintsArePaletteColoursOrFixedOnes) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget widget;
        // Palette tints are resolved through the widget's own palette, so they change with the
        // appearance, while the two fixed colours below must come out the same in both rounds.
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

// Each section is told apart by its picture: no two sections draw the same symbol, and AI Data draws
// its own brain rather than a generic mark.
TEST(SidebarSectionTest, EverySectionDrawsItsOwnSymbol) {
    std::vector<std::pair<SidebarSection, QImage>> drawn;
    for (const SectionRow& row : sectionRows()) {
        const SidebarSection section = row.section;
        const SidebarIcon sectionIcon = icon(section);
        // The brand leaf is no symbol of the icon table, so it has no name to draw by.
        if (sectionIcon.isBrand) continue;
        drawn.emplace_back(section, symbolPixmap(QString::fromUtf8(sectionIcon.symbol.data(),
                                                                   qsizetype(sectionIcon.symbol.size())),
                                                 24, Qt::black)
                                        .toImage());
    }
    // Adds the picture drawn for an unknown name under the brand section's label. A section whose
    // symbol is missing from the icon table would draw the same picture and fail the comparison.
    drawn.emplace_back(SidebarSection::clean, symbolPixmap("no.such.symbol", 24, Qt::black).toImage());
    for (std::size_t a = 0; a < drawn.size(); ++a) {
        // Starting at a + 1 compares each pair once and never a picture with itself.
        for (std::size_t b = a + 1; b < drawn.size(); ++b) {
            EXPECT_NE(drawn[a].second, drawn[b].second)
                << rawValue(drawn[a].first) << " and " << rawValue(drawn[b].first) << " look the same";
        }
    }
}

TEST(SidebarSectionTest, TitlesFollowTheInterfaceLanguage) {
    // The string tables are read from the source tree, so NOVRA_SOURCE_DIR must be set for the
    // run.
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    MemoryPreferenceStore defaults;
    LocalizationManager localization(defaults);
    localization.setLanguageOverride(AppLanguage::en);
    EXPECT_EQ(title(SidebarSection::applications, localization), "Apps");
    EXPECT_EQ(title(SidebarSection::aiData, localization), "AI Data");
    EXPECT_EQ(title(SidebarSection::monitor, localization), "Monitor");

    localization.setLanguageOverride(AppLanguage::de);
    EXPECT_EQ(title(SidebarSection::clean, localization), "Bereinigen");
    // Checked first because two empty strings would satisfy the comparison on the next line.
    EXPECT_NE(title(SidebarSection::monitor, localization), "");
    EXPECT_EQ(title(SidebarSection::monitor, localization), localized("Monitor"));
    localization.setLanguageOverride(AppLanguage::ja);
    // Differing from the English key shows that a translation was found.
    EXPECT_NE(title(SidebarSection::monitor, localization), "Monitor");
    // The directory is set for the whole process, so it is put back for the tests that follow.
    setMainResourceDirectoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace novra
