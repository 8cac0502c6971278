/*
 * Pins the exact wording of the notice in English, with one folder under the home and one outside
 * it.
 */
#include "app/ui/text/unreadable_folders_text.h"

#include <gtest/gtest.h>

#include "app/core/home/real_home.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

TEST(UnreadableFoldersTextTest, NamesTheFoldersWithTheHomeShortenedAndNothingWhenAllWereRead) {
    test::ScopedEnvironment language("LANGUAGE", "en");
    EXPECT_EQ(unreadableFoldersNotice({}), std::nullopt);
    // U+2066 and U+2069 isolate each path, so the "and" between them stays outside the marks.
    EXPECT_EQ(
        unreadableFoldersNotice({realHomeDirectoryPath() + "/Projects", "/srv/data"}),
        std::optional<QString>(QStringLiteral("Some folders could not be read: \u2066~/Projects\u2069 and "
                                              "\u2066/srv/data\u2069")));
}

}  // namespace
}  // namespace novra
