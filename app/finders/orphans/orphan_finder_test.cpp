#include "app/finders/orphans/orphan_finder.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using test::AppBundleSpec;

std::string xmlAgent(const std::string& label, const std::string& programKeys) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>Label</key><string>" +
           label + "</string>" + programKeys + "</dict></plist>\n";
}

std::string programKey(const std::string& program) {
    return "<key>Program</key><string>" + program + "</string>";
}

class OrphanFinderTest : public ::testing::Test {
protected:
    OrphanFinderTest() {
        test::makeAppBundle(tree, "Applications/Tool.app", {.identifier = "com.example.tool"});
        test::makeAppBundle(tree, "Applications/Suite/Deep.app",
                            {.identifier = "com.example.deep", .format = AppBundleSpec::Format::binary});
        environment = {.applicationFolders = {dir / "Applications"},
                       .runningBundleIDs = {"com.example.Running"},
                       .volumeRoots = {dir / "media"},
                       .now = std::chrono::system_clock::now()};
    }

    // A data folder last modified `age` ago.
    std::string dataFolder(const std::string& relative, std::chrono::hours age) {
        const std::string path = tree.folder("home/Library/" + relative);
        test::setTimes(path, environment.now - age);
        return path;
    }

    std::string agent(const std::string& name, const std::string& content) {
        return tree.fileWithContent("home/Library/LaunchAgents/" + name, content);
    }

    OrphanFinder::InstalledApplications installed() const {
        return OrphanFinder::installedApplications(environment);
    }

    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    OrphanFinder::Environment environment;
    const std::string home = dir / "home";
};

TEST_F(OrphanFinderTest, DataFoldersOfGoneApplicationsOnly) {
    const std::chrono::hours old = 31 * 24h;
    struct Case {
        std::string relative;
        bool expected;
    };
    const Case folders[] = {
        {"Application Support/com.example.gone", true},
        {"WebKit/com.other.gone.helper", true},
        {"Containers/com.example.tool.helper", false},  // owned through a shorter prefix
        {"HTTPStorages/Com.Example.Tool", false},       // identifiers compare without case
        {"Application Support/com.example.running", false},
        {"Containers/com.example.deep", false},  // found by the index below the listed folder
        {"Application Support/Google", false},
        {"Application Support/1.2.3", false},
        {"Application Support/com.example.42", false},
        {"Application Support/com.apple.Safari", false},
        {"Application Support/com.microsoft.teams", false},  // protected in cleanups
        {"Application Support/.com.example.hidden", false},
    };
    for (const Case& c : folders) dataFolder(c.relative, old);
    dataFolder("Containers/com.example.recent", 24h);
    tree.fileWithContent("home/Library/Application Support/com.example.file", "x");
    tree.symlink("home/Library/Application Support/com.example.link",
                 dir / "home/Library/WebKit/com.other.gone.helper");
    for (const char* folder : {"Application Support", "Containers", "HTTPStorages", "WebKit"}) {
        test::setTimes(dir / ("home/Library/" + std::string(folder)), environment.now - old);
    }

    std::vector<Candidate> found = OrphanFinder::orphanedDataFolders(home, installed(), environment.now);

    std::vector<std::string> paths;
    for (const Candidate& c : found) paths.push_back(c.path);
    std::vector<std::string> expected;
    for (const Case& c : folders) {
        if (c.expected) expected.push_back(dir / ("home/Library/" + c.relative));
    }
    EXPECT_EQ(paths, expected);
    ASSERT_FALSE(found.empty());
    const Candidate& gone = found.front();
    EXPECT_EQ(gone.reason,
              "No installed app was found with this identifier (com.example.gone) — leftover in Application "
              "Support");
    EXPECT_EQ(gone.category, CleanCategoryID::orphansAppData());
    EXPECT_EQ(gone.risk, RiskLevel::moderate);
    EXPECT_EQ(gone.removalMode, RemovalMode::trash);
    EXPECT_FALSE(gone.isRebuildable);
    EXPECT_FALSE(gone.requiresAdmin);
    EXPECT_FALSE(gone.protectionReason);
    EXPECT_TRUE(gone.sizeInBytes.has_value());
}

TEST_F(OrphanFinderTest, LaunchAgentsWhoseProgramIsGone) {
    const std::string gone = dir / "gone/bin/tool";
    const std::string present = tree.fileWithContent("bin/present", "#!/bin/sh\n");
    struct Case {
        std::string name;
        std::string content;
        std::optional<std::string> missing;
    };
    const Case cases[] = {
        {"program.plist", xmlAgent("com.other.updater", programKey(gone)), gone},
        {"arguments.plist",
         xmlAgent("com.other.args", "<key>ProgramArguments</key><array><string>" + gone +
                                        "-args</string><string>--now</string></array>"),
         gone + "-args"},
        {"text.plist", "{ Label = com.other.text; ProgramArguments = (\"" + gone + "-text\"); }",
         gone + "-text"},
        {"present.plist", xmlAgent("com.other.present", programKey(present)), std::nullopt},
        {"mounted.plist", xmlAgent("com.other.mounted", programKey(dir / "media/USB/tool")), std::nullopt},
        {"volumes.plist", xmlAgent("com.other.volumes", programKey("/Volumes/Backup/tool")), std::nullopt},
        {"tilde.plist", xmlAgent("com.other.tilde", programKey("~/bin/tool")), std::nullopt},
        {"relative.plist", xmlAgent("com.other.relative", programKey("bin/tool")), std::nullopt},
        {"apple.plist", xmlAgent("com.apple.something", programKey(gone)), std::nullopt},
        {"installed.plist", xmlAgent("com.example.tool", programKey(gone)), std::nullopt},
        {"no-program.plist", xmlAgent("com.other.none", ""), std::nullopt},
        {"mixed-arguments.plist",
         xmlAgent("com.other.mixed", "<key>ProgramArguments</key><array><string>" + gone +
                                         "</string><integer>1</integer></array>"),
         std::nullopt},
        {"garbage.plist", std::string("\x01\x02 not a list {", 15), std::nullopt},
        {"list.plist", "(\"" + gone + "\")", std::nullopt},
    };
    const OrphanFinder::InstalledApplications apps = installed();
    for (const Case& c : cases) {
        const std::string path = agent(c.name, c.content);
        EXPECT_EQ(OrphanFinder::missingProgram(path, apps, environment.volumeRoots), c.missing) << c.name;
    }
    tree.symlink("home/Library/LaunchAgents/link.plist", dir / "home/Library/LaunchAgents/program.plist");
    agent("upper.PLIST", xmlAgent("com.other.upper", programKey(gone)));

    std::vector<Candidate> found = OrphanFinder::orphanedLaunchAgents(home, apps, environment.volumeRoots);

    std::vector<std::string> names;
    for (const Candidate& c : found) names.push_back(c.path.substr(c.path.rfind('/') + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"arguments.plist", "program.plist", "text.plist"}));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].reason, "Launch service whose program was not found: " + gone);
    EXPECT_EQ(found[1].category, CleanCategoryID::orphansLaunchAgent());
    EXPECT_EQ(found[1].risk, RiskLevel::moderate);
    EXPECT_TRUE(found[1].sizeInBytes.has_value());
}

TEST_F(OrphanFinderTest, FindSortsBothKindsByPathAndStillOrphanedDropsReinstalledOnes) {
    dataFolder("Containers/com.vendor.b10", 40 * 24h);
    dataFolder("Containers/com.vendor.b2", 40 * 24h);
    dataFolder("Application Support/com.vendor.a", 40 * 24h);
    agent("com.vendor.agent.plist", xmlAgent("com.vendor.agent", programKey(dir / "gone")));

    std::vector<Candidate> found = OrphanFinder::find(home, environment).value;

    std::vector<std::string> paths;
    for (const Candidate& c : found) paths.push_back(c.path);
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "home/Library/Application Support/com.vendor.a",
                                               dir / "home/Library/Containers/com.vendor.b2",
                                               dir / "home/Library/Containers/com.vendor.b10",
                                               dir / "home/Library/LaunchAgents/com.vendor.agent.plist"}));
    ASSERT_EQ(found.size(), 4u);

    test::makeAppBundle(tree, "Applications/B2.app", {.identifier = "com.vendor.b2"});
    std::vector<Candidate> confirmed{found[3], found[1], found[0]};
    confirmed[2].path = dir / "home/Library/./Application Support/com.vendor.a";

    std::vector<Candidate> kept = OrphanFinder::stillOrphaned(confirmed, home, environment);

    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], confirmed[0]);
    EXPECT_EQ(kept[1], confirmed[2]);
}

TEST_F(OrphanFinderTest, AStoppedSearchFindsNothingMore) {
    dataFolder("Containers/com.vendor.one", 40 * 24h);
    dataFolder("Containers/com.vendor.two", 40 * 24h);
    agent("com.vendor.agent.plist", xmlAgent("com.vendor.agent", programKey(dir / "gone")));
    std::stop_source stop;
    stop.request_stop();

    const auto stopped = OrphanFinder::find(home, environment, stop.get_token());
    EXPECT_TRUE(stopped.value.empty());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(OrphanFinder::find(home, environment).value.size(), 3u);
}

TEST_F(OrphanFinderTest, AStopFromTheProgressSinkEndsALargeSearchEarly) {
    for (int i = 0; i < 300; ++i) dataFolder("Containers/com.vendor.app" + std::to_string(i), 40 * 24h);

    test::StopAfterItems progress(5);
    const auto stopped = OrphanFinder::find(home, environment, progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_LT(stopped.value.size(), 50u);
    EXPECT_LT(progress.snapshot().items, 50);
    EXPECT_EQ(progress.snapshot().totalItems, 300);
    EXPECT_EQ(OrphanFinder::find(home, environment).value.size(), 300u);
}

TEST(OrphanFinderRulesTest, IdentifierPrefixesAndShape) {
    EXPECT_EQ(OrphanFinder::identifierPrefixes("com.example.app.helper"),
              (std::vector<std::string>{"com.example.app.helper", "com.example.app", "com.example"}));
    EXPECT_EQ(OrphanFinder::identifierPrefixes("a..b"), (std::vector<std::string>{"a..b", "a."}));
    EXPECT_TRUE(OrphanFinder::identifierPrefixes("nodots").empty());

    const std::pair<const char*, bool> shapes[] = {
        {"com.example.app", true}, {"com.example2.app", true}, {"1.2.3", false},   {"2024.05", false},
        {"com.example.42", false}, {"Google", false},          {"com_x.y", false}, {"unknown", false},
    };
    for (const auto& [name, looks] : shapes) {
        EXPECT_EQ(OrphanFinder::looksLikeBundleIdentifier(name), looks) << name;
    }
}

}  // namespace
}  // namespace novra
