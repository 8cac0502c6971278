/*
 * Tests HomebrewInspector on temporary folder trees, so the expected results follow from files the
 * tests write and not from a real installation. The shared fixture builds one prefix with outdated
 * and single versions, readable receipts, hidden names and a plain file where a folder belongs.
 * Scan tests run one operation on it, then compare the paths in order and the sizes with what the
 * same disk reports. Version order, the unused-name walk, link handling and the choice of prefix
 * are tested without that prefix. Tests may change the tree before scanning, because the inspector
 * reads the folders at call time.
 */
#include "app/finders/homebrew/homebrew_inspector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the formula
// type's own namespace and not in the unnamed one below. It makes a failed comparison show the
// formula's fields.
void PrintTo(const HomebrewInspector::InstalledFormula& formula, std::ostream* out) {
    *out << formula.name << " [";
    for (const std::string& version : formula.versions) *out << version << " ";
    *out << "] onRequest=" << formula.installedOnRequest << " needs [";
    for (const std::string& dependency : formula.runtimeDependencies) *out << dependency << " ";
    *out << "] receiptReadable=" << formula.receiptReadable;
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Expected sizes are read back from the disk because the space allocated for a file depends on the
// file system. A missing path makes value() throw, so a mistyped path fails the test and does not
// count as 0 bytes.
std::int64_t allocated(const std::string& path) {
    std::error_code error;
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// Builds the receipt text by plain concatenation: for (false, {"a/b"}) it gives
// installed_on_request false and one object with full_name "a/b". Nothing is escaped, so a
// dependency name with a quote or a backslash would produce broken JSON.
std::string receipt(bool onRequest, const std::vector<std::string>& dependencies) {
    std::string json = R"({"installed_on_request": )" + std::string(onRequest ? "true" : "false") +
                       R"(, "runtime_dependencies": [)";
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        json +=
            (i ? ", " : "") + std::string(R"({"full_name": ")") + dependencies[i] + R"(", "version": "1"})";
    }
    return json + "]}";
}

// Keeps the order of the candidates, so ElementsAre on the result checks the order of a scan as
// well as its content.
std::vector<std::string> pathsOf(const std::vector<Candidate>& candidates) {
    std::vector<std::string> paths;
    for (const Candidate& candidate : candidates) paths.push_back(candidate.path);
    return paths;
}

// A prefix with formulae, casks and a download cache:
//   webget 1.9, 1.10 (on request, needs homebrew/core/tls@3 and the missing "intl")
//   tls@3 3.1 (dependency), libfoo 2.0, 2.0_1 and libbar 1.0 (dependencies needing each other)
//   dotonly (only a hidden entry), a hidden ".keepme" file in Cellar
//   casks: viewer 119.0, 120.0 (and a hidden ".metadata"), single 1.0, a plain file "notacask"
class HomebrewInspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The older version's receipt names no dependency while the newer one names two. Tests
        // that expect the two therefore also prove that the newest version's receipt is the one
        // read.
        formula("webget", "1.9", receipt(true, {}));
        formula("webget", "1.10", receipt(true, {"homebrew/core/tls@3", "intl"}));
        formula("tls@3", "3.1", receipt(false, {}));
        formula("libfoo", "2.0", receipt(false, {}));
        formula("libfoo", "2.0_1", receipt(false, {"libbar"}));
        formula("libbar", "1.0", receipt(false, {"libfoo"}));
        tree.file("prefix/Cellar/dotonly/.hidden");
        tree.file("prefix/Cellar/.keepme");
        // The old version gets an explicit size because its measured space is compared later,
        // through the bundle that holds it.
        tree.file("prefix/Caskroom/viewer/119.0/Viewer.app/Contents/MacOS/viewer", {.size = 8192});
        tree.file("prefix/Caskroom/viewer/120.0/Viewer.app/Contents/MacOS/viewer");
        tree.folder("prefix/Caskroom/viewer/.metadata");
        tree.folder("prefix/Caskroom/single/1.0");
        // A hidden cask with two versions: if hidden names were not skipped, its 1.0 would turn up
        // as an outdated version.
        tree.folder("prefix/Caskroom/.hidden/1.0");
        tree.folder("prefix/Caskroom/.hidden/2.0");
        tree.file("prefix/Caskroom/notacask");
    }

    // Gives every version exactly two files, the program and its receipt. The size checks below
    // add up these two, so a further file written here has to be added to those sums.
    void formula(const std::string& name, const std::string& version, const std::string& receiptJson) {
        tree.file("prefix/Cellar/" + name + "/" + version + "/bin/" + name, {.size = 4096});
        tree.fileWithContent("prefix/Cellar/" + name + "/" + version + "/INSTALL_RECEIPT.json", receiptJson);
    }

    std::string cellar(const std::string& rest) const { return dir / ("prefix/Cellar/" + rest); }

    // The order of these members matters: the tree and the inspector are initialized from `dir`,
    // which must be constructed before them and is destroyed after them.
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    HomebrewInspector inspector{dir / "prefix"};
};

TEST(HomebrewVersionOrderTest, ComparesPartsNumbersByValue) {
    struct Case {
        std::string_view older, newer;
    };
    // Each pair is tested in both directions. As text "1.10" would come before "1.9" and "rc10"
    // before "rc9", so these need digits compared by value, also inside a part. A version that
    // continues another is the newer one, even with a suffix such as "-rc1". The 20-digit number
    // exceeds what 64 bits can hold, so converting parts to integers would fail here.
    for (const Case& c : {Case{"1.9", "1.10"}, Case{"2.0", "2.0_1"}, Case{"1.2.3", "1.2.3-rc1"},
                          Case{"1.0", "1.0+build"}, Case{"1.0a", "1.0b"}, Case{"rc9", "rc10"},
                          Case{"99999999999999999999", "100000000000000000000"}, Case{"2.9.1", "10.0"}}) {
        EXPECT_TRUE(HomebrewInspector::versionPrecedes(c.older, c.newer)) << c.older << " < " << c.newer;
        EXPECT_FALSE(HomebrewInspector::versionPrecedes(c.newer, c.older)) << c.newer << " < " << c.older;
    }
    // Neither of two unordered versions precedes the other. Answering true in both directions
    // would break the ordering that sorting relies on.
    for (const auto& [a, b] : {std::pair{"07", "7"}, std::pair{"1.0", "1.0"}, std::pair{"1.rc07", "1.rc7"}}) {
        EXPECT_FALSE(HomebrewInspector::versionPrecedes(a, b)) << a << " < " << b;
        EXPECT_FALSE(HomebrewInspector::versionPrecedes(b, a)) << b << " < " << a;
    }
}

TEST(HomebrewVersionOrderTest, SortKeepsUnorderedVersionsInListingOrder) {
    // The four versions starting with 1 sort by their later parts. "07" and "7" have equal value,
    // so they come last in the order given here.
    std::vector<std::string> versions{"1.10", "07", "1.9", "7", "1.2.3-rc1", "1.2.3"};
    HomebrewInspector::sortVersions(versions);
    EXPECT_THAT(versions, ElementsAre("1.2.3", "1.2.3-rc1", "1.9", "1.10", "07", "7"));

    // The same two in the opposite order stay that way too, which rules out a hidden tie-break by
    // text or length.
    std::vector<std::string> reversed{"7", "07"};
    HomebrewInspector::sortVersions(reversed);
    EXPECT_THAT(reversed, ElementsAre("7", "07"));
}

TEST_F(HomebrewInspectorTest, ReadsInstalledFormulaeFromCellarAndReceipts) {
    using F = HomebrewInspector::InstalledFormula;
    // Formulae come back in byte order, whatever order the folder listing had.
    // "homebrew/core/tls@3" is shortened to "tls@3", and "intl" stays in the list although no such
    // formula is installed.
    EXPECT_THAT(inspector.installedFormulae(),
                ElementsAre(F{"libbar", {"1.0"}, false, {"libfoo"}, true},
                            F{"libfoo", {"2.0", "2.0_1"}, false, {"libbar"}, true},
                            F{"tls@3", {"3.1"}, false, {}, true},
                            F{"webget", {"1.9", "1.10"}, true, {"tls@3", "intl"}, true}));
}

TEST_F(HomebrewInspectorTest, FormulaWithoutReadableReceiptCountsAsWantedWithoutDependencies) {
    tree.folder("prefix/Cellar/noreceipt/1.0");
    tree.fileWithContent("prefix/Cellar/broken/1.0/INSTALL_RECEIPT.json", "{not json");
    using F = HomebrewInspector::InstalledFormula;
    // An absent receipt and a malformed one give the same result: the formula counts as requested,
    // which keeps it from being offered, and receiptReadable false records that its dependencies
    // are unknown rather than none.
    EXPECT_EQ(inspector.readFormula("noreceipt"), (F{"noreceipt", {"1.0"}, true, {}, false}));
    EXPECT_EQ(inspector.readFormula("broken"), (F{"broken", {"1.0"}, true, {}, false}));
    // Three different reasons for no formula: a folder with nothing visible in it, a hidden name,
    // and a name that does not exist.
    EXPECT_EQ(inspector.readFormula("dotonly"), std::nullopt);
    EXPECT_EQ(inspector.readFormula(".keepme"), std::nullopt);
    EXPECT_EQ(inspector.readFormula("missing"), std::nullopt);
}

TEST_F(HomebrewInspectorTest, ReadsReceiptsDefensively) {
    using R = HomebrewInspector::InstallReceipt;
    struct Case {
        std::string name;
        std::string content;
        std::optional<R> expected;
    };
    // A bad field falls back alone, while a bad document gives nothing. The text "false" is not a
    // Boolean, so the flag stays true. An object without a full name is skipped by itself, but a
    // list element that is no object discards the whole list, "y" included.
    const std::vector<Case> cases{
        {"flag and dependencies", receipt(false, {"a/b/c", "plain"}), R{false, {"c", "plain"}}},
        {"no flag", R"({"runtime_dependencies": []})", R{true, {}}},
        {"flag as text", R"({"installed_on_request": "false"})", R{true, {}}},
        {"dependency without full name skipped",
         R"({"runtime_dependencies": [{"name": "x"}, {"full_name": "y"}]})", R{true, {"y"}}},
        {"dependencies not all objects", R"({"runtime_dependencies": [{"full_name": "y"}, "z"]})",
         R{true, {}}},
        {"dependencies not a list", R"({"installed_on_request": false, "runtime_dependencies": "y"})",
         R{false, {}}},
        {"top level a list", "[]", std::nullopt},
        {"malformed", "{\"installed_on_request\": tru", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = tree.fileWithContent("receipts/" + c.name + ".json", c.content);
        EXPECT_EQ(HomebrewInspector::readInstallReceipt(path), c.expected) << c.name;
    }
    EXPECT_EQ(HomebrewInspector::readInstallReceipt(dir / "receipts/absent.json"), std::nullopt);
    // A folder under the receipt's name cannot be read as a file, so it ends like an absent
    // receipt.
    EXPECT_EQ(HomebrewInspector::readInstallReceipt(tree.folder("receipts/folder.json")), std::nullopt);
}

TEST_F(HomebrewInspectorTest, OffersEveryVersionButTheNewestOfEachFormula) {
    const std::vector<Candidate> candidates = inspector.oldFormulaVersions().value;

    // webget has 1.9 and 1.10. Ordered as text, 1.10 would look older and the version in use would
    // be offered for removal.
    EXPECT_THAT(pathsOf(candidates), ElementsAre(cellar("libfoo/2.0"), cellar("webget/1.9")));
    const Candidate& webget = candidates.back();
    EXPECT_EQ(webget.reason, "Old version of webget — version 1.10 is installed and in use.");
    EXPECT_EQ(webget.category, CleanCategoryID::homebrewOldVersions());
    EXPECT_EQ(webget.risk, RiskLevel::moderate);
    // The size is the sum of the two files; the folders around them add nothing of their own.
    EXPECT_EQ(webget.sizeInBytes, allocated(cellar("webget/1.9/bin/webget")) +
                                      allocated(cellar("webget/1.9/INSTALL_RECEIPT.json")));
    EXPECT_TRUE(webget.isRebuildable);
    EXPECT_FALSE(webget.requiresAdmin);
    EXPECT_EQ(webget.removalMode, RemovalMode::trash);
    EXPECT_EQ(webget.protectionReason, std::nullopt);
    EXPECT_NE(candidates.front().id, webget.id);
}

TEST_F(HomebrewInspectorTest, OffersOldCaskVersionsMeasuredWithTheirAppBundles) {
    const std::vector<Candidate> candidates = inspector.caskCandidates().value;

    // One candidate remains from four entries: "single" has no older version, ".hidden" is
    // skipped, "notacask" is a plain file, and of the viewer's two versions the newest is kept.
    ASSERT_THAT(pathsOf(candidates), ElementsAre(dir / "prefix/Caskroom/viewer/119.0"));
    EXPECT_EQ(candidates[0].reason, "Old version of the viewer app — version 120.0 is installed.");
    EXPECT_EQ(candidates[0].category, CleanCategoryID::homebrewCaskVersions());
    // The version's size is what its application bundle holds.
    EXPECT_EQ(candidates[0].sizeInBytes,
              allocated(dir / "prefix/Caskroom/viewer/119.0/Viewer.app/Contents/MacOS/viewer"));
}

TEST(HomebrewAllocatedSizeTest, EntersACasksAppBundleButFollowsNoLink) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string binary =
        tree.file("Caskroom/tool/1.0/Tool.app/Contents/MacOS/tool", {.size = 1'000'000});
    // A link to a large file outside the version folder adds only itself.
    const std::string outside = tree.file("elsewhere/big", {.size = 4'000'000});
    // If links were followed, this one would add about 4,000,000 bytes to a folder whose real
    // content is about 1,000,000.
    tree.symlink("Caskroom/tool/1.0/Tool.app/Contents/Resources/big", outside);

    const std::optional<std::int64_t> size = HomebrewInspector::allocatedSize(dir / "Caskroom/tool/1.0");

    ASSERT_TRUE(size.has_value());
    // The lower bound shows that the bundle was entered. The upper bound leaves 100,000 bytes for
    // what the link itself may occupy, far less than its target.
    EXPECT_GE(*size, allocated(binary));
    EXPECT_LT(*size, allocated(binary) + 100'000);
}

TEST_F(HomebrewInspectorTest, OffersFormulaeNothingWantedNeedsCyclesIncluded) {
    const std::vector<Candidate> candidates = inspector.orphanedDependencies().value;

    // libfoo and libbar need each other, so asking whether anything depends on them would keep
    // both. They are found because no formula installed on request leads to them. tls@3 was also
    // installed as a dependency but is missing here, as webget needs it.
    EXPECT_THAT(pathsOf(candidates), ElementsAre(cellar("libbar"), cellar("libfoo")));
    EXPECT_EQ(candidates[1].reason,
              "libfoo was installed as a dependency and nothing installed needs it anymore.");
    EXPECT_EQ(candidates[1].category, CleanCategoryID::homebrewUnused());
    // The candidate is the whole formula folder, so the files of both installed versions count.
    EXPECT_EQ(candidates[1].sizeInBytes, allocated(cellar("libfoo/2.0/bin/libfoo")) +
                                             allocated(cellar("libfoo/2.0/INSTALL_RECEIPT.json")) +
                                             allocated(cellar("libfoo/2.0_1/bin/libfoo")) +
                                             allocated(cellar("libfoo/2.0_1/INSTALL_RECEIPT.json")));
}

TEST_F(HomebrewInspectorTest, OffersNoUnusedFormulaWhenSomeReceiptCannotBeRead) {
    // webget's receipt is lost: webget then counts as wanted, but nothing says it needs tls@3.
    std::filesystem::remove(cellar("webget/1.10/INSTALL_RECEIPT.json"));
    tree.fileWithContent("prefix/Cellar/webget/1.10/INSTALL_RECEIPT.json", "garbage");
    // Checks the premise first: with a readable receipt, the empty result below would prove
    // nothing about the rule.
    ASSERT_FALSE(inspector.readFormula("webget")->receiptReadable);

    EXPECT_THAT(inspector.orphanedDependencies().value, IsEmpty());
    // Finding old versions does not depend on receipts, so libfoo 2.0 and webget 1.9 are still
    // offered.
    EXPECT_THAT(inspector.oldFormulaVersions().value, ::testing::SizeIs(2));
}

TEST(HomebrewUnusedFormulaeTest, WalksFromTheFormulaeInstalledOnRequest) {
    using F = HomebrewInspector::InstalledFormula;
    // "a" is requested and leads to "b" and on to "c", which points back to "b", so the walk has
    // to cope with a cycle and with "gone", which is not installed. "f" is requested itself. "e"
    // is needed, but only by "d", which nothing needs, so both are unused.
    const std::vector<F> formulae{
        F{"a", {"1"}, true, {"b"}, true},  F{"b", {"1"}, false, {"c", "gone"}, true},
        F{"c", {"1"}, false, {"b"}, true}, F{"d", {"1"}, false, {"e"}, true},
        F{"e", {"1"}, false, {}, true},    F{"f", {"1"}, true, {}, true},
    };
    EXPECT_THAT(HomebrewInspector::unusedFormulaNames(formulae), ElementsAre("d", "e"));

    std::vector<F> withUnreadable = formulae;
    // "g" would itself be kept, yet its unknown dependencies might include "d" or "e", so the
    // whole answer becomes empty.
    withUnreadable.push_back(F{"g", {"1"}, true, {}, false});
    EXPECT_THAT(HomebrewInspector::unusedFormulaNames(withUnreadable), IsEmpty());
}

TEST_F(HomebrewInspectorTest, OffersEachVisibleEntryOfTheDownloadCache) {
    const std::string bottle = tree.file("cache/webget--1.10.tar.gz", {.size = 10000});
    tree.file("cache/downloads/abc--alpha.tar.gz", {.size = 3000});
    tree.file("cache/downloads/def--beta.tar.gz", {.size = 5000});
    tree.file("cache/.cleaned");

    const std::vector<Candidate> candidates =
        inspector
            .downloadCache(dir / "cache", CleanCategoryID::homebrewCache(), "again later", RiskLevel::low)
            .value;

    // The cache is offered by its top-level entries: "downloads" is one candidate measured with
    // both files inside it, and the hidden ".cleaned" is left out.
    ASSERT_THAT(pathsOf(candidates), ElementsAre(dir / "cache/downloads", bottle));
    EXPECT_EQ(candidates[0].sizeInBytes, allocated(dir / "cache/downloads/abc--alpha.tar.gz") +
                                             allocated(dir / "cache/downloads/def--beta.tar.gz"));
    EXPECT_EQ(candidates[1].sizeInBytes, allocated(bottle));
    EXPECT_EQ(candidates[1].category, CleanCategoryID::homebrewCache());
    EXPECT_EQ(candidates[1].reason, "again later");
    EXPECT_EQ(candidates[1].risk, RiskLevel::low);
    EXPECT_THAT(
        inspector.downloadCache(dir / "no-cache", CleanCategoryID::homebrewCache(), "r", RiskLevel::low)
            .value,
        IsEmpty());
}

TEST_F(HomebrewInspectorTest, AStopFromTheProgressSinkLeavesTheLaterFoldersUnmeasured) {
    for (int i = 0; i < 300; ++i) tree.file("big-cache/entry" + std::to_string(i) + "/blob", {.size = 100});

    // The stop is requested from within the scan, through the progress reports, and so arrives at
    // a fixed point and not at a moment that depends on timing.
    test::StopAfterItems progress(5);
    const auto stopped = inspector.downloadCache(dir / "big-cache", CleanCategoryID::homebrewCache(), "r",
                                                 RiskLevel::low, progress.control());
    EXPECT_TRUE(stopped.stopped);
    // The candidates made after the stop are still listed, so all 300 are present and just the
    // five measured before it have a size.
    ASSERT_EQ(stopped.value.size(), 300u);
    EXPECT_EQ(std::count_if(stopped.value.begin(), stopped.value.end(),
                            [](const Candidate& c) { return c.sizeInBytes.has_value(); }),
              5);
}

TEST_F(HomebrewInspectorTest, GivesNothingOnceStoppedAndNoSizeWhenStoppedDuringAWalk) {
    std::stop_source stopped;
    stopped.request_stop();
    for (const ScanResult<std::vector<Candidate>>& none :
         {inspector.oldFormulaVersions(stopped.get_token()), inspector.caskCandidates(stopped.get_token()),
          inspector.orphanedDependencies(stopped.get_token()),
          inspector.downloadCache(dir / "prefix", CleanCategoryID::homebrewCache(), "r", RiskLevel::low,
                                  stopped.get_token())}) {
        EXPECT_THAT(none.value, IsEmpty());
        EXPECT_TRUE(none.stopped);
    }

    // With the stop already requested, the walk of a folder gives no size rather than a partial
    // one. A single file needs no walk, so its size is still reported.
    EXPECT_EQ(HomebrewInspector::allocatedSize(cellar("webget"), stopped.get_token()), std::nullopt);
    EXPECT_EQ(HomebrewInspector::allocatedSize(cellar("webget/1.9/bin/webget"), stopped.get_token()),
              allocated(cellar("webget/1.9/bin/webget")));
    EXPECT_EQ(HomebrewInspector::allocatedSize(dir / "absent"), std::nullopt);
}

TEST_F(HomebrewInspectorTest, NeverRunsAProgram) {
    // A "brew" on the search path that would leave a mark if anything ran it.
    const std::string mark = dir / "ran";
    const std::string brew = tree.fileWithContent("bin/brew", "#!/bin/sh\ntouch '" + mark + "'\n", 0755);
    tree.symlink("prefix/bin/brew", brew);
    const char* oldPath = std::getenv("PATH");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir / "bin:" + savedPath).c_str(), 1);

    // The results are ignored: these calls are made for their side effects, and a started "brew"
    // would create the mark file checked below.
    inspector.installedFormulae();
    inspector.oldFormulaVersions();
    inspector.caskCandidates();
    inspector.orphanedDependencies();
    inspector.downloadCache(dir / "prefix", CleanCategoryID::homebrewCache(), "r", RiskLevel::low);
    ::setenv("PATH", savedPath.c_str(), 1);

    struct stat st {};
    EXPECT_NE(::lstat(mark.c_str(), &st), 0);
}

TEST(HomebrewPrefixTest, TakesTheFirstCandidateWithACellarFolder) {
    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    // The candidates cover the ways to fail: a plain file named "Cellar", a prefix without one,
    // and a "Cellar" that is a link. The link leads to a real folder but is still passed over, so
    // "linuxbrew" wins, ahead of the equally valid "second".
    tree.file("cellar-is-file/Cellar");
    tree.folder("empty");
    tree.folder("linuxbrew/Cellar");
    tree.folder("second/Cellar");
    tree.symlink("linked/Cellar", dir / "second/Cellar");

    EXPECT_EQ(HomebrewInspector::locatePrefix({dir / "missing", dir / "cellar-is-file", dir / "linked",
                                               dir / "linuxbrew", dir / "second"}),
              dir / "linuxbrew");
    EXPECT_EQ(HomebrewInspector::locatePrefix({dir / "empty"}), "/opt/homebrew");
}

}  // namespace
}  // namespace novra
