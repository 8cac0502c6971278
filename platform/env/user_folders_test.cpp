#include "platform/env/user_folders.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(UserFolders, ReadsTheDesktopsNamesFromTheDirsFile) {
    const std::string text =
        "# written by the desktop\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
        "XDG_MUSIC_DIR=\"/data/m\\\"usic/\"\n"
        "XDG_VIDEOS_DIR=\"$HOMEVideos\"\n"
        "XDG_PICTURES_DIR=relative\n"
        "XDG_DOCUMENTS_DIR = \"$HOME/Dokumente\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    struct Case {
        UserFolder folder;
        std::optional<std::string> expected;
    };
    const Case cases[]{
        {UserFolder::desktop, "/home/u/Schreibtisch"},
        {UserFolder::downloads, std::nullopt},  // the home itself: the folder is off
        {UserFolder::music, "/data/m\"usic"},
        {UserFolder::videos, std::nullopt},
        {UserFolder::pictures, std::nullopt},
        {UserFolder::documents, "/home/u/Papiere"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userFolderFromDirsFile(text, c.folder, "/home/u"), c.expected) << userFolderKey(c.folder);
}

TEST(UserFolders, FallsBackToTheEnglishNamesWithoutTheFileOrTheKey) {
    test::TempDir dir;
    const std::string home = dir / "home";
    EXPECT_EQ(userFolderPath(UserFolder::videos, home), home + "/Videos");
    test::FixtureTree(dir.path())
        .fileWithContent("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(userFolderPath(UserFolder::desktop, home, dir / "config"), home + "/Bureau");
    EXPECT_EQ(userFolderPath(UserFolder::documents, home, dir / "config"), home + "/Documents");
}

TEST(UserFolders, BaseFoldersTakeOnlyAnAbsoluteValue) {
    EXPECT_EQ(baseFolder("/xdg/config/", "/home/u", ".config"), "/xdg/config");
    EXPECT_EQ(baseFolder("relative", "/home/u", ".config"), "/home/u/.config");
    EXPECT_EQ(baseFolder("", "/home/u/", ".local/share"), "/home/u/.local/share");
    EXPECT_EQ(baseFolder(nullptr, "/", ".config"), "/.config");
}

}  // namespace
}  // namespace novra
