/*
 * Checks the dirs file parser, the fallback to English names and the judging of base folders,
 * using temporary folders and made-up environments. The plain tests use literal homes or build
 * their own tree, while those on BaseFolderTest share a layout of links and dirs files that is
 * built anew for each test. Where a base folder value is refused, the result to expect is the
 * default under the home, or none when that default is refused as well.
 */
#include "platform/env/user_folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(UserFolders, ReadsTheDesktopsNamesFromTheDirsFile) {
    // Downloads normalises to the home itself, the videos value runs on into the variable name,
    // and the pictures value has no quotes. Documents appears twice, first with blanks around "=":
    // both lines are well formed, and the last wins.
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
    // No user folders are passed, so the value is judged against the home alone. The trailing
    // slash is gone from the result.
    EXPECT_EQ(baseFolder("/xdg/config/", "/home/u", ".config", {}), "/xdg/config");
    EXPECT_EQ(baseFolder("relative", "/home/u", ".config", {}), "/home/u/.config");
    EXPECT_EQ(baseFolder("", "/home/u/", ".local/share", {}), "/home/u/.local/share");
    // With a home of "/" there is no home prefix to cut off, and the resolved path is returned
    // whole.
    EXPECT_EQ(baseFolder(nullptr, "/", ".config", {}), "/.config");
}

// The environment of one case only, never the process's.
EnvironmentLookup environmentOf(std::map<std::string, std::string> values) {
    // The map is moved into the closure, so the returned function owns its values and can outlive
    // this call.
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    };
}

class BaseFolderTest : public ::testing::Test {
protected:
    BaseFolderTest() : tree(dir.path()), home(dir / "home") {
        for (const char* folder : {"home/Documents", "home/Bilder", "home/Templates", "home/Musik",
                                   "home/.cache", "elsewhere/cache"})
            tree.folder(folder);
        tree.fileWithContent("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        // This file counts only in cases that set XDG_CONFIG_HOME to config. The disk folder is
        // not created, so what lies there is judged by path, not by identity.
        tree.fileWithContent("config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_VIDEOS_DIR=\"" +
                                                          dir / "disk/Videos" + "\"\n");
        tree.symlink("toHome", home);
        tree.symlink("toDocuments", home + "/Documents");
        tree.symlink("toElsewhere", dir / "elsewhere/cache");
    }

    // Declared first, so that it exists before `tree` and `home` are built from it and is
    // destroyed after them.
    test::TempDir dir;
    test::FixtureTree tree;
    std::string home;
};

// A base folder is judged where it really leads: one that leads to the root, the home, above it or into a
// user folder (the English ones, and those the dirs files name) counts as unset.
TEST_F(BaseFolderTest, BaseFoldersAreJudgedWhereTheyReallyLead) {
    // In the cases that set a cache value, this result means the value was refused and the lookup
    // fell back to the default, which the fixture makes a real folder.
    const std::string cache = home + "/.cache";
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"unset", {}, cache},
        {"another folder", {{"XDG_CACHE_HOME", dir / "elsewhere/cache"}}, dir / "elsewhere/cache"},
        {"a link to another folder", {{"XDG_CACHE_HOME", dir / "toElsewhere"}}, dir / "elsewhere/cache"},
        {"through a link into the home", {{"XDG_CACHE_HOME", dir / "toHome/.cache2"}}, home + "/.cache2"},
        {"a link to the home", {{"XDG_CACHE_HOME", dir / "toHome"}}, cache},
        {"a link to Documents", {{"XDG_CACHE_HOME", dir / "toDocuments"}}, cache},
        {"inside Documents through a link", {{"XDG_CACHE_HOME", dir / "toDocuments/old"}}, cache},
        {"up from the cache into Documents", {{"XDG_CACHE_HOME", cache + "/../Documents"}}, cache},
        {"Templates", {{"XDG_CACHE_HOME", home + "/Templates"}}, cache},
        {"a pictures folder the dirs file names", {{"XDG_CACHE_HOME", home + "/Bilder/thumbs"}}, cache},
        {"a music folder the configuration home's dirs file names",
         {{"XDG_CACHE_HOME", home + "/Musik"}, {"XDG_CONFIG_HOME", dir / "config"}},
         cache},
        {"a folder on another disk holding a user folder",
         {{"XDG_CACHE_HOME", dir / "disk"}, {"XDG_CONFIG_HOME", dir / "config"}},
         cache},
        {"beside that user folder",
         {{"XDG_CACHE_HOME", dir / "disk/cache"}, {"XDG_CONFIG_HOME", dir / "config"}},
         dir / "disk/cache"},
        {"above the home", {{"XDG_CACHE_HOME", dir.path()}}, cache},
        {"the root", {{"XDG_CACHE_HOME", "/"}}, cache},
    };
    for (const Case& c : cases)
        EXPECT_EQ(baseFolder(BaseFolder::cache, home, environmentOf(c.environment)), c.expected) << c.name;
}

// The default itself is judged too: a cache folder that is a link to the home or to Documents names
// nothing to read.
TEST_F(BaseFolderTest, ADefaultThatLeadsIntoTheUsersFilesNamesNothing) {
    // The fixture's folder is empty, so remove can take it; it would throw on a folder with
    // content.
    std::filesystem::remove(home + "/.cache");
    for (const std::string& target : {home, home + "/Documents", dir.path()}) {
        // Removes the link of the previous turn, not its target; in the first turn nothing is
        // there and remove returns false.
        std::filesystem::remove(home + "/.cache");
        std::filesystem::create_directory_symlink(target, home + "/.cache");
        EXPECT_EQ(baseFolder(BaseFolder::cache, home, environmentOf({})), std::nullopt) << target;
    }
    EXPECT_EQ(baseFolder(BaseFolder::config, home, environmentOf({})), home + "/.config");
}

// A bind mount is no way around the rule: the same folder under another name is still that folder.
TEST_F(BaseFolderTest, ABindMountOfTheHomeOrAUserFolderCountsAsThatFolder) {
    const std::string cache = home + "/.cache";
    tree.folder("mounts/documents");
    tree.folder("mounts/home");
    // A local, so it is destroyed before the fixture's `dir`, which holds the mount points.
    test::ScratchMounts mounts;
    const int error = mounts.bind(home + "/Documents", dir / "mounts/documents");
    // Missing permission skips the test; another error, or a failure of the second bind, fails it.
    if (error == EPERM) GTEST_SKIP() << "mounting needs CAP_SYS_ADMIN";
    ASSERT_EQ(error, 0);
    ASSERT_EQ(mounts.bind(home, dir / "mounts/home"), 0);
    // Made in the home after the bind, yet visible through the mount, because both are the same
    // folder.
    tree.folder("home/Documents/receipts");
    // No links are involved, so comparing paths alone would accept these values. The first and
    // third match by their own identity, receipts only through the folder above it.
    for (const std::string& value :
         {dir / "mounts/documents", dir / "mounts/documents/receipts", dir / "mounts/home"}) {
        EXPECT_EQ(baseFolder(BaseFolder::cache, home, environmentOf({{"XDG_CACHE_HOME", value}})), cache)
            << value;
    }
}

// Values of the dirs file are normalised; one that climbs out of $HOME, or that leads to "/", the home or
// above it, leaves the folder unset, and the reader then takes the English name.
TEST(UserFolders, DirsFileValuesThatLeadToTheHomeOrAboveCountAsUnset) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string home = tree.folder("home");
    tree.symlink("home/toHome", home);
    const std::string parent = dir.path();
    struct Case {
        std::string value;
        std::optional<std::string> expected;
    };
    // A "$HOME" value that climbs is refused by counting components, even
    // "$HOME/../home/Pictures", which ends inside the home. An absolute one with ".." is
    // normalised first and refused for where it leads. The NUL is added as a character, because a
    // C string would end there.
    const std::vector<Case> cases = {
        {"$HOME/.", std::nullopt},
        {"$HOME/..", std::nullopt},
        {"$HOME/../../etc", std::nullopt},
        {"$HOME/../home/Pictures", std::nullopt},
        {"/", std::nullopt},
        {home + "/Pictures/../..", std::nullopt},
        {parent + "//home", std::nullopt},
        {std::string("$HOME/") + '\0' + "x", std::nullopt},
        {"$HOME/toHome", std::nullopt},
        {"$HOME/Bilder/./neu/..//", home + "/Bilder"},
        {"/mnt/data/Photos", "/mnt/data/Photos"},
    };
    for (const Case& c : cases) {
        const std::string text = "XDG_PICTURES_DIR=\"" + c.value + "\"\n";
        EXPECT_EQ(userFolderFromDirsFile(text, UserFolder::pictures, home), c.expected) << c.value;
        // Clears the previous case's file; in the first turn neither it nor its folder exists, and
        // remove just returns false.
        std::filesystem::remove(dir / "config/user-dirs.dirs");
        tree.fileWithContent("config/user-dirs.dirs", text);
        EXPECT_EQ(userFolderPath(UserFolder::pictures, home, dir / "config"),
                  c.expected.value_or(home + "/Pictures"))
            << c.value;
    }
}

}  // namespace
}  // namespace novra
