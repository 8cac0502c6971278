#include "app/engines/clean/clean_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// A fixed moment, so that ages are exact to the second.
const Date kNow = Date(std::chrono::sys_days(std::chrono::year(2024) / 5 / 20)) + 12h;

CleanRule makeRule(std::string id, std::vector<std::string> paths,
                   std::optional<int> minAgeDays = std::nullopt,
                   std::optional<std::vector<std::string>> namePatterns = std::nullopt) {
    CleanRule rule;
    rule.id = std::move(id);
    rule.title = "Title of " + rule.id;
    rule.group = "system";
    rule.paths = std::move(paths);
    rule.minAgeDays = minAgeDays;
    rule.namePatterns = std::move(namePatterns);
    rule.rebuildable = true;
    rule.requiresAdmin = false;
    rule.risk = RiskLevel::low;
    rule.reason = "Reason of " + rule.id;
    return rule;
}

std::int64_t allocatedBytes(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed for " + path);
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

std::vector<std::string> pathsOf(const std::vector<Candidate>& candidates) {
    std::vector<std::string> paths;
    for (const Candidate& candidate : candidates) paths.push_back(candidate.path);
    return paths;
}

std::vector<Candidate> candidatesOf(const std::vector<CleanScanner::Event>& events) {
    std::vector<Candidate> candidates;
    for (const auto& event : events) {
        if (event.isCandidate()) candidates.push_back(event.candidate());
    }
    return candidates;
}

class CleanScannerTest : public ::testing::Test {
protected:
    CleanScannerTest() : home(temp / "home") { home.folder(""); }

    std::unique_ptr<CleanScanner> makeScanner(
        std::vector<std::string> exceptions = {}, CleanScanner::Clock now = [] { return kNow; }) const {
        return std::make_unique<CleanScanner>(PathPolicy{std::move(exceptions), home.root(), {}},
                                              AppProtectionPolicy{}, home.root(), std::move(now));
    }

    test::TempDir temp;
    test::FixtureTree home;
};

TEST_F(CleanScannerTest, AgeFilterKeepsEntriesAtLeastTheRuleAgeOld) {
    struct Case {
        std::string name;
        Date modified;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"just-older", kNow - 7 * 24h - 1s, true},  {"exactly-the-age", kNow - 7 * 24h, true},
        {"just-newer", kNow - 7 * 24h + 1s, false}, {"six-days", kNow - 6 * 24h, false},
        {"in-the-future", kNow + 1h, false},        {"old-folder", kNow - 30 * 24h, true},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const std::string path = c.name == "old-folder" ? home.folder("Logs/" + c.name)
                                                        : home.file("Logs/" + c.name, {.size = 10});
        test::setTimes(path, c.modified);
        if (c.kept) expected.push_back(path);
    }

    auto scanner = makeScanner();
    EXPECT_THAT(pathsOf(candidatesOf(scanner->scanRule(makeRule("user.logs", {"~/Logs"}, 7)))),
                UnorderedElementsAreArray(expected));
    // Without an age every entry qualifies.
    EXPECT_EQ(candidatesOf(scanner->scanRule(makeRule("user.logs", {"~/Logs"}))).size(), cases.size());
}

TEST(CleanScannerPatternTest, MatchesNamesByPattern) {
    using Patterns = std::optional<std::vector<std::string>>;
    struct Case {
        std::string name;
        Patterns patterns;
        bool matches;
    };
    const Patterns downloads = std::vector<std::string>{"*.download", "*.part"};
    const std::vector<Case> cases = {
        {"Movie.DOWNLOAD", downloads, true},
        {"film.part", downloads, true},
        {"notes.txt", downloads, false},
        {"part", downloads, false},
        {"anything at all", std::vector<std::string>{"*"}, true},
        {"logs", std::vector<std::string>{"log*"}, true},
        {"Log-1", std::vector<std::string>{"log*"}, true},
        {"catalog", std::vector<std::string>{"log*"}, false},
        {"LOG", std::vector<std::string>{"log"}, true},
        {"logs", std::vector<std::string>{"log"}, false},
        // Only one star is a wildcard, the leading one first; any other is a plain character.
        {"x.part*", std::vector<std::string>{"*.part*"}, true},
        {"x.parts", std::vector<std::string>{"*.part*"}, false},
        {"a*bc", std::vector<std::string>{"a*b*"}, true},
        {"axbc", std::vector<std::string>{"a*b*"}, false},
        {"ÉTÉ.PART", std::vector<std::string>{"*.part"}, true},
        {"été", std::vector<std::string>{"ÉTÉ"}, true},
        {"whatever", std::vector<std::string>{}, true},
        {"whatever", std::nullopt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanScanner::matchesNamePatterns(c.name, c.patterns), c.matches) << c.name;
    }
}

TEST_F(CleanScannerTest, NamePatternsSelectEntriesOfTheRuleFolder) {
    const std::string movie = home.file("Downloads/Movie.DOWNLOAD", {.size = 10});
    home.file("Downloads/notes.txt", {.size = 10});
    const auto rule = makeRule("user.incomplete-downloads", {"~/Downloads"}, std::nullopt,
                               std::vector<std::string>{"*.download", "*.part"});
    EXPECT_THAT(pathsOf(candidatesOf(makeScanner()->scanRule(rule))), ElementsAre(movie));
}

TEST_F(CleanScannerTest, ReportsEachEntryWithItsRuleSizeAndProtection) {
    const std::string appCache = home.folder("Library/Caches/com.example.app");
    const std::string big = home.file("Library/Caches/com.example.app/big.bin", {.size = 40000});
    const std::string nested = home.file("Library/Caches/com.example.app/sub/nested.bin", {.size = 9000});
    const std::string loose = home.file("Library/Caches/loose.bin", {.size = 3000});
    const std::string dsStore = home.file("Library/Caches/.DS_Store", {.size = 10});
    const std::string kept = home.file("Library/Caches/keep.me/data", {.size = 20000});
    const std::string teams = home.file("Library/Caches/com.microsoft.teams/c", {.size = 10});
    const std::string loginItems = home.file("Library/Caches/loginitems-cache/c", {.size = 10});
    home.file("Library/Caches/com.apple.Music/c", {.size = 10});  // a media library: never listed
    home.symlink("Library/Caches/link", appCache);

    CleanRule rule = makeRule("user.caches", {"~/Library/Caches"});
    rule.risk = RiskLevel::moderate;
    rule.rebuildable = false;
    rule.requiresAdmin = true;
    const auto events = makeScanner({home.path("Library/Caches/keep.me")})->scanRule(rule);
    const std::vector<Candidate> candidates = candidatesOf(events);
    ASSERT_EQ(candidates.size(), events.size());

    struct Expected {
        std::int64_t size;
        std::optional<std::string> protection;
    };
    const std::string caches = home.path("Library/Caches/");
    const std::map<std::string, Expected> expected = {
        {caches + ".DS_Store", {allocatedBytes(dsStore), std::nullopt}},
        // A folder entry is measured as a whole tree, regular files only.
        {caches + "com.example.app", {allocatedBytes(big) + allocatedBytes(nested), std::nullopt}},
        {caches + "com.microsoft.teams", {allocatedBytes(teams), "protected data for this app"}},
        // Refused by the user's exception, yet reported in full.
        {caches + "keep.me", {allocatedBytes(kept), "protegido pela sua lista de exceções"}},
        // A link is an entry of its own, never followed.
        {caches + "link", {allocatedBytes(caches + "link"), std::nullopt}},
        {caches + "loginitems-cache",
         {allocatedBytes(loginItems), "belongs to a protected system component or security agent"}},
        {caches + "loose.bin", {allocatedBytes(loose), std::nullopt}},
    };
    std::vector<std::string> expectedPaths;
    for (const auto& [path, values] : expected) expectedPaths.push_back(path);
    ASSERT_THAT(pathsOf(candidates), ElementsAreArray(expectedPaths));

    std::set<Uuid> ids;
    for (const Candidate& candidate : candidates) {
        SCOPED_TRACE(candidate.path);
        const Expected& want = expected.at(candidate.path);
        EXPECT_EQ(candidate.sizeInBytes, want.size);
        EXPECT_EQ(candidate.protectionReason, want.protection);
        EXPECT_EQ(candidate.category.rawValue, "user.caches");
        EXPECT_EQ(candidate.reason, "Reason of user.caches");
        EXPECT_EQ(candidate.risk, RiskLevel::moderate);
        EXPECT_FALSE(candidate.isRebuildable);
        EXPECT_TRUE(candidate.requiresAdmin);
        EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
        ids.insert(candidate.id);
    }
    EXPECT_EQ(ids.size(), candidates.size());
}

// Rule folders inside another rule's entries (the browser's cache inside the caches folder, a cache folder
// that is an entry of the caches folder itself) are measured once per scan, and every entry still gets the
// size a walk of its own gives, hard links across the nesting counted once, whichever rule comes first.
TEST_F(CleanScannerTest, EntriesAroundOtherRulesFoldersGetTheSizeOfTheirOwnWalk) {
    home.file("Library/Caches/Google/Chrome/Default/Cache/a", {.size = 30000});
    home.file("Library/Caches/Google/Chrome/Default/Cache/b", {.size = 7000});
    home.file("Library/Caches/Google/Chrome/Default/prefs", {.size = 500});
    home.file("Library/Caches/Google/Chrome/Profile 1/c", {.size = 12000});
    home.file("Library/Caches/Google/Chrome/loose", {.size = 900});
    home.hardLink("Library/Caches/Google/linked-a", "Library/Caches/Google/Chrome/Default/Cache/a");
    home.hardLink("Library/Caches/Google/Chrome/Profile 1/linked-c",
                  "Library/Caches/Google/Chrome/Profile 1/c");
    home.file("Library/Caches/Google/Crashpad/d", {.size = 4000});
    home.file("Library/Caches/Homebrew/downloads/e", {.size = 60000});
    home.file("Library/Caches/Homebrew/f", {.size = 100});
    home.file("Library/Caches/other/g", {.size = 2000});

    const CleanRule caches = makeRule("user.caches", {"~/Library/Caches"});
    const CleanRule chrome = makeRule("chrome", {"~/Library/Caches/Google/Chrome"});
    const CleanRule homebrew = makeRule("homebrew", {"~/Library/Caches/Homebrew"});
    const std::vector<std::vector<CleanRule>> orders = {{caches, chrome, homebrew},
                                                        {homebrew, chrome, caches}};
    for (const auto& rules : orders) {
        SCOPED_TRACE(rules.front().id + " first");
        const std::vector<Candidate> candidates = makeScanner()->scan(rules).value;
        std::set<std::string> folders;
        for (const Candidate& candidate : candidates) {
            SCOPED_TRACE(candidate.path);
            struct stat info {};
            ASSERT_EQ(::lstat(candidate.path.c_str(), &info), 0);
            if (!S_ISDIR(info.st_mode)) continue;
            folders.insert(candidate.path);
            EXPECT_EQ(candidate.sizeInBytes,
                      FastDirectorySizer::measureDirectorySize(candidate.path, std::nullopt, home.root())
                          .value.bytes);
        }
        // "Google" holds the Chrome rule's folder and "Homebrew" is the Homebrew rule's: both are offered
        // through the more specific rule.
        const std::string root = home.path("Library/Caches/");
        EXPECT_EQ(folders,
                  (std::set<std::string>{root + "Google/Chrome/Default", root + "Google/Chrome/Profile 1",
                                         root + "Homebrew/downloads", root + "other"}));
    }
    const std::string google = home.path("Library/Caches/Google");
    std::int64_t expected = 0;
    for (const char* file : {"Chrome/Default/Cache/a", "Chrome/Default/Cache/b", "Chrome/Default/prefs",
                             "Chrome/Profile 1/c", "Chrome/loose", "Crashpad/d"})
        expected += allocatedBytes(google + "/" + file);
    EXPECT_EQ(FastDirectorySizer::measureDirectorySize(google, std::nullopt, home.root()).value.bytes,
              expected);
}

TEST_F(CleanScannerTest, NestedRulesOfferEachPathOnceInItsMostSpecificRule) {
    home.file("Library/Caches/app/blob", {.size = 5000});
    home.file("Library/Caches/go-build/00/a", {.size = 7000});
    home.file("Library/Caches/go-build/trim.txt", {.size = 100});
    home.file("Library/Caches/Google/Chrome/Default/Cache/x",
              {.size = 9000});  // a rule inside a rule inside a rule
    home.file("Library/Caches/Google/Chrome/Default/prefs", {.size = 300});
    home.file("Library/Caches/Google/Chrome/loose", {.size = 900});
    home.file("Library/Caches/Google/Crashpad/d", {.size = 400});
    home.file("Library/Logs/app.log", {.size = 800});
    home.file("Library/Logs/DiagnosticReports/a.crash", {.size = 600});
    home.file("Library/Logs/DiagnosticReports/b.ips", {.size = 600});

    const std::vector<CleanRule> rules = {
        makeRule("user.caches", {"~/Library/Caches"}),
        makeRule("go", {"~/Library/Caches/go-build"}),
        makeRule("chrome", {"~/Library/Caches/Google/Chrome"}),
        makeRule("chrome.code", {"~/Library/Caches/Google/Chrome/Default"}),
        makeRule("user.logs", {"~/Library/Logs"}),
        makeRule("crash", {"~/Library/Logs/DiagnosticReports"}, std::nullopt,
                 std::vector<std::string>{"*.crash"}),
        makeRule("crash.again", {"~/Library/Logs/DiagnosticReports/"}),  // the same folder, another filter
    };
    const std::vector<Candidate> candidates = makeScanner()->scan(rules).value;

    std::map<std::string, std::string> categoryOf;
    for (const Candidate& candidate : candidates) {
        EXPECT_TRUE(categoryOf.emplace(candidate.path, candidate.category.rawValue).second)
            << candidate.path << " offered twice";
    }
    const std::string c = home.path("Library/Caches/");
    const std::string l = home.path("Library/Logs/");
    EXPECT_EQ(categoryOf, (std::map<std::string, std::string>{
                              {c + "app", "user.caches"},
                              {c + "go-build/00", "go"},
                              {c + "go-build/trim.txt", "go"},
                              {c + "Google/Chrome/loose", "chrome"},
                              {c + "Google/Chrome/Default/Cache", "chrome.code"},
                              {c + "Google/Chrome/Default/prefs", "chrome.code"},
                              {l + "app.log", "user.logs"},
                              {l + "DiagnosticReports/a.crash", "crash"},
                              {l + "DiagnosticReports/b.ips", "crash.again"},
                          }));
    // "Google/Crashpad" lies in a folder that holds another rule's folder, so no rule offers it.

    // No byte is counted twice: the sizes add up to the files below the candidates, each once.
    std::int64_t offered = 0;
    for (const Candidate& candidate : candidates) offered += candidate.sizeInBytes.value_or(0);
    std::int64_t onDisk = 0;
    for (const std::string& file :
         {c + "app/blob", c + "go-build/00/a", c + "go-build/trim.txt", c + "Google/Chrome/Default/Cache/x",
          c + "Google/Chrome/Default/prefs", c + "Google/Chrome/loose", l + "app.log",
          l + "DiagnosticReports/a.crash", l + "DiagnosticReports/b.ips"})
        onDisk += allocatedBytes(file);
    EXPECT_EQ(offered, onDisk);
}

TEST_F(CleanScannerTest, ExpandsTildeAndPassesOverMissingFoldersAndFiles) {
    const std::string notes = home.file("notes.txt", {.size = 10});
    const std::string projects = home.folder("Projects");
    const test::FixtureTree outsideTree(temp / "outside");
    outsideTree.folder("");
    const std::string report = outsideTree.file("report.txt", {.size = 10});
    const std::string outside = outsideTree.root();

    const auto rule = makeRule("mixed", {"~/missing", "~/notes.txt", "~", outside, outside + "/gone"});
    const auto events = makeScanner()->scanRule(rule);
    EXPECT_THAT(pathsOf(candidatesOf(events)), ElementsAre(projects, notes, report));
    EXPECT_EQ(candidatesOf(events).size(), events.size());
}

TEST_F(CleanScannerTest, StreamDeliversRulesInOrderAndScanKeepsOnlyCandidates) {
    const std::string a = home.file("A/a.txt", {.size = 10});
    const std::string b = home.file("B/b.txt", {.size = 10});
    const std::vector<CleanRule> rules = {makeRule("rule.b", {"~/B"}), makeRule("rule.a", {"~/A"})};
    auto scanner = makeScanner();

    std::vector<std::string> streamed;
    auto stream = scanner->events(rules);
    while (auto event = stream.receive()) streamed.push_back(event->candidate().path);
    EXPECT_THAT(streamed, ElementsAre(b, a));

    EXPECT_THAT(pathsOf(scanner->scan(rules).value), ElementsAre(b, a));
    EXPECT_THAT(scanner->scan({}).value, IsEmpty());
    auto empty = scanner->events({});
    EXPECT_FALSE(empty.receive().has_value());
}

TEST_F(CleanScannerTest, StopKeepsWhatWasFoundAndScansNothingMore) {
    const std::string first = home.file("First/one.txt", {.size = 10});
    home.file("Second/two.txt", {.size = 10});
    home.file("Third/three.txt", {.size = 10});
    const std::vector<CleanRule> rules = {makeRule("first", {"~/First"}), makeRule("second", {"~/Second"}),
                                          makeRule("third", {"~/Third"})};

    std::stop_source stop;
    stop.request_stop();
    const auto notStarted = makeScanner()->scan(rules, stop.get_token());
    EXPECT_THAT(notStarted.value, IsEmpty());
    EXPECT_TRUE(notStarted.stopped);

    // The clock is read as each folder is opened, before its entries: asking to stop at the second
    // folder leaves the first rule's candidate and nothing after it.
    std::stop_source later;
    int folders = 0;
    auto scanner = makeScanner({}, [&] {
        if (++folders == 2) later.request_stop();
        return kNow;
    });
    const auto stopped = scanner->scan(rules, later.get_token());
    EXPECT_THAT(pathsOf(stopped.value), ElementsAre(first));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(folders, 2);
}

TEST_F(CleanScannerTest, AStopFromTheProgressSinkEndsALargeScanEarly) {
    std::vector<CleanRule> rules;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "R" + std::to_string(i);
        home.file(name + "/entry.txt", {.size = 10});
        rules.push_back(makeRule(name, {"~/" + name}));
    }
    auto scanner = makeScanner();

    ScanProgress whole;
    const auto complete = scanner->scan(rules, ScanControl({}, &whole));
    EXPECT_FALSE(complete.stopped);
    EXPECT_EQ(complete.value.size(), 200u);
    EXPECT_EQ(whole.snapshot().items, 200);
    EXPECT_EQ(whole.snapshot().totalItems, 200);

    test::StopAfterItems progress(3);
    const auto stopped = scanner->scan(rules, progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.value.size(), 3u);  // the stop is seen before the fourth rule
    EXPECT_EQ(progress.snapshot().stage, ScanStage::finished);
}

TEST_F(CleanScannerTest, MeasuresFoldersAgainstItsOwnHomeFolder) {
    // The home's "Music/Music" is a media library of this home; the scanner must leave it out of the
    // size of "Music", whatever the home folder of the process running it.
    const std::string music = home.folder("Music");
    home.file("Music/Music/Media/song.m4a", {.size = 100000});
    const std::string loose = home.file("Music/loose.mp3", {.size = 4096});

    const auto events = makeScanner()->scanRule(makeRule("home", {"~"}));
    const std::vector<Candidate> candidates = candidatesOf(events);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].path, music);
    EXPECT_EQ(candidates[0].sizeInBytes, allocatedBytes(loose));
    // The entry the scan saw, for the remover's check that it is still the one there.
    EXPECT_EQ(candidates[0].identity, fs::entryIdentity(music));
}

TEST_F(CleanScannerTest, UnlistableFolderIsOneInaccessibleRootAndUnreadableDatesPassTheAge) {
    temp.allowOthers();
    const std::string locked = home.folder("Locked", 0700);
    home.file("Locked/inside.log", {.size = 10});
    // Listable but not searchable for others: names can be read, nothing about the entries.
    const std::string opaque = home.folder("Opaque", 0744);
    home.file("Opaque/undated.log", {.size = 10});
    const std::string recent = home.file("Open/recent.log", {.size = 10});
    const std::string old = home.file("Open/old.log", {.size = 10});
    test::setTimes(recent, kNow - 1h);
    test::setTimes(old, kNow - 30 * 24h);

    test::runAsNobody([&] {
        auto scanner = makeScanner();
        const auto events = scanner->scanRule(makeRule("logs", {"~/Locked", "~/Opaque", "~/Open"}, 7));
        ASSERT_EQ(events.size(), 3u);
        EXPECT_FALSE(events[0].isCandidate());
        EXPECT_EQ(events[0].inaccessibleRoot(), locked);
        ASSERT_TRUE(events[1].isCandidate());
        EXPECT_EQ(events[1].candidate().path, opaque + "/undated.log");
        EXPECT_EQ(events[1].candidate().sizeInBytes, std::nullopt);
        ASSERT_TRUE(events[2].isCandidate());
        EXPECT_EQ(events[2].candidate().path, old);
    });
}

}  // namespace
}  // namespace novra
