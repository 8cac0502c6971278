/*
 * Builds small project trees in temporary folders, runs the artifact search on them and compares
 * what it gives with lists written by hand. The search cases move from location rules (marker,
 * depth, names, links) to kind, size and order, then to folders without permission and to a search
 * stopped midway. Two more tests cover the suggested project folders of a home folder and the
 * sentence that names a list of folders. Each search works on the real file system, so sizes and
 * identities are read back from the fixture instead of being written as constants.
 */
#include "app/engines/projects/project_artifact_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/core/language/localized.h"
#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

// The search skips media libraries of the home folder it is given, so these cases name a home that
// lies apart from the temporary folders they search.
const std::string kNoHome = "/nonexistent-home";

// The artifacts' paths below `root`, sorted, so a case states what is found whatever the sizes.
std::vector<std::string> foundBelow(const std::vector<ProjectArtifact>& artifacts, const std::string& root) {
    // The extra 1 drops the slash after the root: with root "/tmp/x", "/tmp/x/app/node_modules"
    // becomes "app/node_modules". This needs a root without a trailing slash and artifacts
    // strictly below it.
    std::vector<std::string> paths;
    for (const ProjectArtifact& artifact : artifacts) paths.push_back(artifact.url.substr(root.size() + 1));
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Counts blocks of 512 bytes, the same unit the directory sizer uses, so expected sizes follow
// whatever the file system really allocated. If lstat fails, the expectation is recorded and the
// zeroed struct gives 0.
std::int64_t allocatedSize(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

TEST(ProjectArtifactFinderTest, FindsArtifactsBesideAMarkerWithinTheDepthWithoutEnteringThem) {
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::vector<std::pair<std::string, std::string>> links;  // name → target
        // Path components from the searched folder down to the artifact itself: "app/node_modules"
        // needs 2, "node_modules" needs 1.
        int depth;
        // Must be in byte order, because foundBelow sorts that way: "repo/.build" comes before
        // "repo/build", as '.' sorts before letters.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"artifact of a project one level down",
         {"app/package.json", "app/node_modules/x/i.js"},
         {},
         2,
         {"app/node_modules"}},
        {"one level too deep", {"app/package.json", "app/node_modules/x/i.js"}, {}, 1, {}},
        {"project in the searched folder itself",
         {"package.json", "node_modules/x/i.js"},
         {},
         1,
         {"node_modules"}},
        {"no depth", {"package.json", "node_modules/x/i.js"}, {}, 0, {}},
        {"negative depth", {"package.json", "node_modules/x/i.js"}, {}, -1, {}},
        {"a build folder without a marker is searched like any other",
         {"build/tool/Cargo.toml", "build/tool/target/debug/bin", "build/obj.o"},
         {},
         5,
         {"build/tool/target"}},
        {"nothing nested inside a reported artifact",
         {"web/package.json", "web/node_modules/lib/package.json",
          "web/node_modules/lib/node_modules/dep/i.js"},
         {},
         5,
         {"web/node_modules"}},
        {"a folder as marker, every artifact name",
         {"repo/.git/HEAD", "repo/node_modules/a", "repo/target/a", "repo/dist/a", "repo/build/a",
          "repo/.build/a"},
         {},
         5,
         {"repo/.build", "repo/build", "repo/dist", "repo/node_modules", "repo/target"}},
        {"names in other letter case are no artifacts",
         {"repo/go.mod", "repo/Build/a", "repo/NODE_MODULES/a"},
         {},
         5,
         {}},
        {".build beside Package.swift, not elsewhere",
         {"swift/Package.swift", "swift/.build/debug/a", "plain/.build/sub/package.json",
          "plain/.build/sub/dist/a"},
         {},
         5,
         {"swift/.build"}},
        {"hidden folders are not searched",
         {".hidden/app/pyproject.toml", ".hidden/app/dist/a", "x/.cache/app/pyproject.toml",
          "x/.cache/app/dist/a"},
         {},
         5,
         {}},
        {"files and links named like artifacts are not reported, links not followed",
         {"p/pom.xml", "p/target", "elsewhere/package.json", "elsewhere/node_modules/a"},
         {{"p/dist", "../elsewhere/node_modules"}, {"q", "elsewhere"}},
         5,
         {"elsewhere/node_modules"}},
        {"a dangling link as marker makes no project", {"d/dist/a"}, {{"d/package.json", "missing"}}, 5, {}},
        {"CMake's build folder", {"cm/CMakeLists.txt", "cm/build/CMakeCache.txt"}, {}, 5, {"cm/build"}},
        {"Meson's build folder", {"ms/meson.build", "ms/build/build.ninja"}, {}, 5, {"ms/build"}},
        {"Gradle's build folder beside any of its scripts",
         {"g1/build.gradle", "g1/build/a", "g2/build.gradle.kts", "g2/build/a", "g3/settings.gradle",
          "g3/build/a", "g4/settings.gradle.kts", "g4/build/a"},
         {},
         5,
         {"g1/build", "g2/build", "g3/build", "g4/build"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case, so that markers left by one case cannot turn another's
        // folders into projects.
        TempDir dir;
        FixtureTree tree(dir.path());
        for (const std::string& file : c.files) tree.fileWithContent(file, "content");
        // A relative target is resolved from the folder holding the link, hence
        // "../elsewhere/node_modules" for "p/dist" but plain "elsewhere" for "q".
        for (const auto& [name, target] : c.links) tree.symlink(name, target);
        EXPECT_EQ(
            foundBelow(ProjectArtifactFinder::find(dir.path(), c.depth, kNoHome).value.artifacts, dir.path()),
            c.expected);
    }
}

TEST(ProjectArtifactFinderTest, ReportsKindAndAllocatedSizeLargestFirstThenByPath) {
    TempDir dir;
    FixtureTree tree(dir.path());
    tree.fileWithContent("b/package.json", "{}");
    // The largest artifact sits in "b", so ordering by path alone would put "a/target" first and
    // fail the comparison.
    const std::string big = tree.file("b/node_modules/big.bin", {.size = 64 * 1024});
    tree.fileWithContent("a/Cargo.toml", "");
    const std::string small = tree.file("a/target/small.bin", {.size = 4096});
    tree.fileWithContent("c/go.mod", "");
    const std::string same = tree.file("c/dist/small.bin", {.size = 4096});
    // The order of "a/target" before "c/dist" shows the path rule only when both sizes are equal,
    // so the test ends here if they are not.
    ASSERT_EQ(allocatedSize(small), allocatedSize(same));

    const std::vector<ProjectArtifact> found =
        ProjectArtifactFinder::find(dir.path(), 5, kNoHome).value.artifacts;
    // Each with what stood at its path when it was found, for the removal to compare.
    const std::vector<ProjectArtifact> expected = {
        {dir / "b/node_modules", "node_modules", allocatedSize(big),
         fs::entryIdentity(dir / "b/node_modules")},
        {dir / "a/target", "target", allocatedSize(small), fs::entryIdentity(dir / "a/target")},
        {dir / "c/dist", "dist", allocatedSize(same), fs::entryIdentity(dir / "c/dist")},
    };
    // Each artifact holds a single file, and the sizer adds up regular files but not the folders'
    // own blocks, so the file's allocated size is the whole expected sum.
    EXPECT_EQ(found, expected);
}

TEST(ProjectArtifactFinderTest, NamesTheFoldersItCouldNotReadAndGivesNoSizeForAnUnreadableArtifact) {
    TempDir dir;
    // The search below runs as another user, who must be able to get through the temporary folder
    // to reach the fixture.
    dir.allowOthers();
    FixtureTree tree(dir.path());
    tree.fileWithContent("open/package.json", "{}");
    tree.file("open/node_modules/a.js", {.size = 4096});
    tree.fileWithContent("open/build/a.o", "x");
    // Its parent stays readable, so the search can still see and identify this artifact; only
    // measuring its contents fails.
    tree.folder("open/build", 0700);
    tree.fileWithContent("open/apps/private/package.json", "{}");
    tree.fileWithContent("open/apps/private/dist/a", "x");
    // No artifact name, so the search has to enter it. It fails there, which puts the folder in
    // unreadableFolders and leaves its "dist" unfound.
    tree.folder("open/apps/private", 0700);
    tree.fileWithContent("open/apps/.hidden/package.json", "{}");
    tree.folder("open/apps/.hidden", 0700);  // never entered, so never reported
    tree.fileWithContent("locked/package.json", "{}");
    tree.fileWithContent("locked/dist/a", "x");
    tree.folder("locked", 0700);

    // Mode 0700 shuts out other users but not the owner, and root passes regardless, so the checks
    // run under an account the mode applies to.
    EXPECT_TRUE(test::runAsNobody([&] {
        const ProjectArtifactSearch locked = ProjectArtifactFinder::find(dir / "locked", 5, kNoHome).value;
        EXPECT_EQ(locked, (ProjectArtifactSearch{{}, {dir / "locked"}}));
        // A missing root differs from a locked one: it is not named as unreadable, and the result
        // is wholly empty.
        EXPECT_EQ(ProjectArtifactFinder::find(dir / "missing", 5, kNoHome).value, ProjectArtifactSearch{});
        const ProjectArtifactSearch open = ProjectArtifactFinder::find(dir / "open", 5, kNoHome).value;
        EXPECT_EQ(open.unreadableFolders, std::vector<std::string>{dir / "open/apps/private"});
        // Guards the two indexes below; on failure it returns from the lambda, not from the test.
        ASSERT_EQ(open.artifacts.size(), 2u);
        EXPECT_EQ(open.artifacts[0].kind, "node_modules");
        EXPECT_TRUE(open.artifacts[0].sizeInBytes.has_value());
        // An absent size ranks as 0, which places this artifact after the measured "node_modules".
        EXPECT_EQ(open.artifacts[1], (ProjectArtifact{dir / "open/build", "build", std::nullopt,
                                                      fs::entryIdentity(dir / "open/build")}));
    }));
}

TEST(ProjectArtifactFinderTest, AStoppedSearchEndsEarlyWithWhatItFound) {
    TempDir dir;
    FixtureTree tree(dir.path());
    for (int i = 0; i < 300; ++i) {
        const std::string project = "p" + std::to_string(i);
        tree.fileWithContent(project + "/package.json", "{}");
        tree.fileWithContent(project + "/node_modules/a", "x");
    }
    // Requests the stop from the progress hook once 3 items are counted, so the moment depends on
    // work done and not on time.
    test::StopAfterItems progress(3);
    const auto stopped = ProjectArtifactFinder::find(dir.path(), 5, kNoHome, progress.control());
    EXPECT_TRUE(stopped.stopped);
    // A bound and not an exact number, since threads already at work may finish their current
    // folder after the request. It stays far below the 300 projects present.
    EXPECT_LT(stopped.value.artifacts.size(), 50u);
    EXPECT_LT(progress.snapshot().items, 50);

    // The same tree without a stop request shows that the short result above came from the stop.
    const auto complete = ProjectArtifactFinder::find(dir.path(), 5, kNoHome);
    EXPECT_FALSE(complete.stopped);
    EXPECT_EQ(complete.value.artifacts.size(), 300u);
}

TEST(ProjectArtifactFinderTest, SuggestsTheHomeFoldersNamedLikeProjectFoldersInAnyLetterCase) {
    TempDir dir;
    FixtureTree tree(dir.path());
    // Near misses stand among the matches: ".git" is hidden, and "repositories-old" only begins
    // with a suggested name, while the whole name has to match.
    for (const char* folder : {"Projects", "code", "Dev", "Music", ".git", "repositories-old"})
        tree.folder(folder);
    // "src" and "work" are both suggested names, so only their kind, a file and a link, keeps them
    // out.
    tree.fileWithContent("src", "a file");
    tree.symlink("work", "code");
    // Sorting by bytes would give "Dev", "Projects", "code"; ignoring case puts "code" first.
    EXPECT_EQ(ProjectArtifactFinder::suggestedRoots(dir.path()),
              (std::vector<std::string>{dir / "code", dir / "Dev", dir / "Projects"}));
    EXPECT_TRUE(ProjectArtifactFinder::suggestedRoots(dir / "missing").empty());
}

TEST(ProjectArtifactFinderTest, SummarisesAListOfFoldersByName) {
    // The joining words depend on the interface language, so English is set before the summaries
    // are compared.
    applyLanguageBundle(AppLanguage::en);
    struct Case {
        std::vector<std::string> urls;
        std::string expected;
    };
    // Up to two folders are named in full; beyond that two are named and the rest counted, so five
    // give "a, b and 3 more". The trailing slash of "/home/a/work/" must not yield an empty name.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"/Users/a/code"}, "code"},
        {{"/home/a/code", "/home/a/work/"}, "code and work"},
        {{"/home/a/code", "/home/a/dev", "/home/a/src"}, "code, dev and 1 more"},
        {{"/a", "/b", "/c", "/d", "/e"}, "a, b and 3 more"},
    };
    // EXPECT lets the loop go on after a mismatch, so the language call after it is still reached.
    for (const Case& c : cases) EXPECT_EQ(nameListSummary(c.urls), c.expected);
    applyLanguageBundle(std::nullopt);
}

}  // namespace
}  // namespace novra
