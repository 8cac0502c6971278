/*
 * Checks how the Trash folder is named, which paths count as standing directly in it and how a
 * path is encoded for a .trashinfo file. The naming rule is tested twice: with both folders given
 * as text, and through the environment of the process with real folders and links. The membership
 * tests build a real Trash in a temporary folder, because the answer depends on resolved links.
 */
#include "platform/trash/trash_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

// A relative or empty value is treated like an unset one, and a trailing slash on either folder
// must not end up doubled.
TEST(TrashFolderTest, HomeTrashFollowsXdgDataHomeOnlyWhenAbsolute) {
    struct Case {
        const char* home;
        const char* xdgDataHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/ana", nullptr, "/home/ana/.local/share/Trash"},
        {"/home/ana/", nullptr, "/home/ana/.local/share/Trash"},
        {"/home/ana", "", "/home/ana/.local/share/Trash"},
        {"/home/ana", "relative/data", "/home/ana/.local/share/Trash"},
        {"/home/ana", "/data/ana", "/data/ana/Trash"},
        {"/home/ana", "/data/ana/", "/data/ana/Trash"},
        {"/", nullptr, "/.local/share/Trash"},
    };
    for (const auto& c : cases) {
        TrashFolder trash = homeTrashFolder(c.home, c.xdgDataHome);
        EXPECT_EQ(trash.path, c.expected) << c.home << " " << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
        EXPECT_TRUE(trash.topDirectory.empty());
    }
    // The item's whole name stays before the suffix: the space is not encoded and ".txt" is not
    // replaced.
    TrashFolder trash{"/t/Trash", {}};
    EXPECT_EQ(trash.filesPath(), "/t/Trash/files");
    EXPECT_EQ(trash.infoFilePath("a b.txt"), "/t/Trash/info/a b.txt.trashinfo");
}

// The Trash this process reads and empties is in a data home judged where it really leads: one that leads
// to the home or into the user's documents holds no Trash of Novra's.
TEST(TrashFolderTest, TheProcessTrashIsInADataHomeThatLeadsNowhereItShouldNot) {
    test::TempDir temp;
    const std::string home = fs::weakly_canonical(temp.path()).string();
    // The refused folder already holds a Trash with files/, so finding one there must not be
    // enough to have it chosen.
    fs::create_directories(home + "/Documents/Trash/files");
    fs::create_directories(home + "/data");
    fs::create_directory_symlink(home, home + "/data-link");
    const test::ScopedEnvironment homeVariable("HOME", home);
    // Unset so that the configuration of the account running the tests does not take part.
    const test::ScopedEnvironment configVariable("XDG_CONFIG_HOME", std::nullopt);
    struct Case {
        std::optional<std::string> dataHome;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, home + "/.local/share/Trash"},
        {home + "/data", home + "/data/Trash"},
        {home, home + "/.local/share/Trash"},
        {home + "/Documents", home + "/.local/share/Trash"},
        {home + "/data-link", home + "/.local/share/Trash"},
        {home + "/data/../Documents", home + "/.local/share/Trash"},
    };
    for (const Case& c : cases) {
        const test::ScopedEnvironment dataVariable("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(homeTrashFolder().path, c.expected) << c.dataHome.value_or("(unset)");
    }
}

TEST(TrashFolderTest, DirectlyInTrashComparesResolvedParentWithFilesFolder) {
    test::TempDir dir;
    TrashFolder trash{dir / "Trash", {}};
    fs::create_directories(trash.filesPath() + "/sub");
    fs::create_directories(trash.infoPath());
    // A sibling whose path starts with that of files/, which a comparison by prefix would accept.
    fs::create_directories(dir / "Trash/files2");
    fs::create_directory_symlink(trash.filesPath(), dir / "link-to-files");
    std::ofstream(trash.filesPath() + "/item").put('x');

    struct Case {
        std::string path;
        bool expected;
    };
    // The missing item is accepted because its parent alone is resolved. "sub/.." is refused
    // although it leads to files/ itself, as the last component is judged before anything is
    // resolved.
    const Case cases[] = {
        {trash.filesPath() + "/item", true},
        {trash.filesPath() + "/item/", true},
        {trash.filesPath() + "/not-there-any-more", true},
        {trash.filesPath() + "/./item", true},
        {trash.filesPath() + "/sub/../item", true},
        {dir / "link-to-files/item", true},
        {trash.filesPath() + "/sub/item", false},
        {trash.filesPath(), false},
        {trash.filesPath() + "/.", false},
        {trash.filesPath() + "/sub/..", false},
        {trash.infoPath() + "/item.trashinfo", false},
        {dir / "Trash/files2/item", false},
        {dir / "item", false},
        {"", false},
        {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDirectlyInTrash(c.path, trash), c.expected) << c.path;

    // Neither the parent nor files/ exists here; two failed resolutions must not count as a match.
    EXPECT_FALSE(isDirectlyInTrash(dir / "Missing/files/item", TrashFolder{dir / "Missing", {}}));
}

TEST(TrashFolderTest, DirectlyInTrashAcceptsRelativePaths) {
    test::TempDir dir;
    TrashFolder trash{dir / "Trash", {}};
    fs::create_directories(trash.filesPath());
    fs::path previous = fs::current_path();
    // From here "item" has no slash, so its parent is taken as "." and resolves to files/.
    fs::current_path(trash.filesPath());
    EXPECT_TRUE(isDirectlyInTrash("item", trash));
    EXPECT_FALSE(isDirectlyInTrash("sub/item", trash));
    // The current folder belongs to the whole process, so it is put back for later tests; EXPECT
    // checks let a failing test still reach this line.
    fs::current_path(previous);
}

TEST(TrashFolderTest, InfoTextEncodesThePathAsAUrlPath) {
    struct Case {
        std::string path;
        std::string encoded;
    };
    // Encoding works on bytes: the two bytes of "é" become two escapes, and "%" itself becomes
    // "%25" so that decoding gives the name back.
    const Case cases[] = {
        {"/home/ana/notes.txt", "/home/ana/notes.txt"},
        {"/home/ana/a b", "/home/ana/a%20b"},
        {"/home/ana/100%", "/home/ana/100%25"},
        {"/home/ana/caf\xC3\xA9", "/home/ana/caf%C3%A9"},
        {"/home/ana/two\nlines", "/home/ana/two%0Alines"},
        {"/home/ana/a#b?c&d=e+f", "/home/ana/a%23b%3Fc%26d%3De%2Bf"},
        {"/x/-_.!~*'()", "/x/-_.!~*'()"},
        {"/x/[a]\\:;", "/x/%5Ba%5D%5C%3A%3B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trashInfoText(c.path, "2024-03-05T09:07:08"),
                  "[Trash Info]\nPath=" + c.encoded + "\nDeletionDate=2024-03-05T09:07:08\n")
            << c.path;
    }
}

}  // namespace
}  // namespace novra
