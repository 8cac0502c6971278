/*
 * Runs formattedList over a table of languages and item lists, from an empty list to three items,
 * and compares the whole joined text byte for byte.
 */
#include "app/core/language/formatted_list.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(FormattedListTest, JoinsInTheOrderGivenTheWayTheLanguageWritesLists) {
    struct Case {
        AppLanguage language;
        std::vector<std::string> items;
        const char* expected;
    };
    // "Photos", "Backup", "Archive" is out of alphabetical order, so a join that sorted its items
    // would fail that row.
    const Case cases[] = {
        {AppLanguage::en, {}, ""},
        {AppLanguage::en, {"Backup"}, "Backup"},
        {AppLanguage::en, {"Backup", "Photos"}, "Backup and Photos"},
        {AppLanguage::en, {"Photos", "Backup", "Archive"}, "Photos, Backup, and Archive"},
        {AppLanguage::de, {"Archiv", "Backup", "Fotos"}, "Archiv, Backup und Fotos"},
        {AppLanguage::ar, {"أ", "ب"}, "أ وب"},  // the conjunction joins the next word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formattedList(c.items, c.language), c.expected)
            << rawValue(c.language) << " " << c.items.size();
    }
}

}  // namespace
}  // namespace novra
