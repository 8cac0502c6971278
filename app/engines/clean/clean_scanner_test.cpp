/*
 * Runs the cleanup scanner over real files laid out in a temporary home folder and compares the
 * candidates it gives with what the test put on disk. The fixture hands the scanner a fixed clock,
 * a map in place of the process environment and the temporary home, so ages and base folders don't
 * depend on the machine. A test builds its tree first, then sets dates, then scans: creating an
 * entry renews the date of the folder holding it, so dates set earlier would be lost. Expected
 * sizes come from the blocks the files occupy, not from the lengths written.
 */
#include "app/engines/clean/clean_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/catalog/built_in_clean_catalog.h"
#include "app/core/catalog/clean_catalog.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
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

// Without the last two arguments the rule has no age and no name filter, so a test sees what the
// folder holds. Title and reason are built from the id, which lets a test tell in a candidate
// which rule it came from.
CleanRule makeRule(std::string id, std::vector<std::string> paths,
                   std::optional<int> minAgeDays = std::nullopt,
                   std::optional<std::vector<std::string>> namePatterns = std::nullopt) {
    CleanRule rule;
    rule.id = std::move(id);
    // Reads rule.id and not the parameter, which has been moved from by now.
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

// Gives the disk space a path occupies, the measure candidates are compared in. lstat keeps a link
// from being followed, so a link gives its own blocks; a missing path throws, so that a mistake in
// a test's tree can't pass as a size of 0.
std::int64_t allocatedBytes(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed for " + path);
    // st_blocks counts units of 512 bytes on Linux, whatever the block size of the file system: a
    // 10-byte file stored in one 4096-byte block has 8 of them, and 8 * 512 = 4096.
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

// Keeps order and duplicates, so callers can check the order of the stream and notice a path
// offered twice.
std::vector<std::string> pathsOf(const std::vector<Candidate>& candidates) {
    std::vector<std::string> paths;
    for (const Candidate& candidate : candidates) paths.push_back(candidate.path);
    return paths;
}

// Drops inaccessible roots without a word. A test that expects none of them also compares the
// number of candidates with the number of events.
std::vector<Candidate> candidatesOf(const std::vector<CleanScanner::Event>& events) {
    std::vector<Candidate> candidates;
    for (const auto& event : events) {
        if (event.isCandidate()) candidates.push_back(event.candidate());
    }
    return candidates;
}

// The home is a subfolder of the temporary folder, which leaves room beside it for trees that must
// lie outside the home yet vanish with the test.
class CleanScannerTest : public ::testing::Test {
protected:
    CleanScannerTest() : home(temp / "home") { home.folder(""); }

    // The scanner sees `environment` only, never the environment of the process running the test.
    std::unique_ptr<CleanScanner> makeScanner(
        std::vector<std::string> exceptions = {}, CleanScanner::Clock now = [] { return kNow; },
        std::map<std::string, std::string> environment = {}) const {
        // The policy and the scanner get the same home folder: the policy judges paths against it,
        // the scanner expands "~" with it. With two different homes the expected protection
        // reasons would no longer fit the paths scanned.
        return std::make_unique<CleanScanner>(
            PathPolicy{std::move(exceptions), home.root(), {}}, AppProtectionPolicy{}, home.root(),
            std::move(now),
            [environment = std::move(environment)](const std::string& name) -> std::optional<std::string> {
                // A name missing from the map reads as a variable that is not set, so the default
                // map leads to the default base folders, such as ".cache" in the temporary home.
                // An empty value is passed on as set but empty.
                const auto found = environment.find(name);
                if (found == environment.end()) return std::nullopt;
                return found->second;
            });
    }

    // Must stay declared before the home: the home's path is made from it in the constructor, and
    // members are initialised in the order of their declaration.
    test::TempDir temp;
    test::FixtureTree home;
};

// Pins the age limit as inclusive. With 7 days, an entry changed exactly 604800 seconds before the
// fixed moment is kept, and one changed 604799 seconds before it is not.
TEST_F(CleanScannerTest, AgeFilterKeepsEntriesAtLeastTheRuleAgeOld) {
    struct Case {
        std::string name;
        Date modified;
        bool kept;
    };
    // The first three cases lie one second apart around the limit. A date in the future gives a
    // negative age, which must fail the filter and not wrap round to a large one.
    const std::vector<Case> cases = {
        {"just-older", kNow - 7 * 24h - 1s, true},  {"exactly-the-age", kNow - 7 * 24h, true},
        {"just-newer", kNow - 7 * 24h + 1s, false}, {"six-days", kNow - 6 * 24h, false},
        {"in-the-future", kNow + 1h, false},        {"old-folder", kNow - 30 * 24h, true},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // One case is a folder, to show that a folder entry is judged by its own date too; it
        // stays empty, so nothing renews that date afterwards.
        const std::string path = c.name == "old-folder" ? home.folder("Logs/" + c.name)
                                                        : home.file("Logs/" + c.name, {.size = 10});
        // Set after the entry is made, since creating it stamps it with the real time, which has
        // nothing to do with the fixed clock.
        test::setTimes(path, c.modified);
        if (c.kept) expected.push_back(path);
    }

    auto scanner = makeScanner();
    // Compared without order, because entries arrive by name while the cases are listed by age.
    EXPECT_THAT(pathsOf(candidatesOf(scanner->scanRule(makeRule("user.logs", {"~/Logs"}, 7)))),
                UnorderedElementsAreArray(expected));
    // Without an age every entry qualifies.
    EXPECT_EQ(candidatesOf(scanner->scanRule(makeRule("user.logs", {"~/Logs"}))).size(), cases.size());
}

// Calls the static matcher directly, so no files are needed. The order in which stars are read is
// what the odd cases pin down.
TEST(CleanScannerPatternTest, MatchesNamesByPattern) {
    using Patterns = std::optional<std::vector<std::string>>;
    struct Case {
        std::string name;
        Patterns patterns;
        bool matches;
    };
    const Patterns downloads = std::vector<std::string>{"*.download", "*.part"};
    // In "*.part*" the leading star is taken first, so the name must end in the literal ".part*":
    // "x.part*" does, "x.parts" does not. "a*b*" has no leading star, so the last one is taken and
    // the name must begin with the literal "a*b": "a*bc" does, "axbc" does not. "part" fails
    // "*.part" for want of the dot. The accented names need case folding beyond ASCII.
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

// Checks that a scan applies the patterns to the names of the folder's direct entries, and that
// one matching pattern of the two is enough: the file kept matches "*.download" and not "*.part".
TEST_F(CleanScannerTest, NamePatternsSelectEntriesOfTheRuleFolder) {
    const std::string movie = home.file("Downloads/Movie.DOWNLOAD", {.size = 10});
    home.file("Downloads/notes.txt", {.size = 10});
    const auto rule = makeRule("user.incomplete-downloads", {"~/Downloads"}, std::nullopt,
                               std::vector<std::string>{"*.download", "*.part"});
    EXPECT_THAT(pathsOf(candidatesOf(makeScanner()->scanRule(rule))), ElementsAre(movie));
}

// One folder with an entry of each kind, so that size, order, protection and the fields copied
// from the rule are checked together. A protected entry must still be reported, with its size,
// since the refusal is carried by the candidate and does not remove it from the results.
TEST_F(CleanScannerTest, ReportsEachEntryWithItsRuleSizeAndProtection) {
    const std::string appCache = home.folder(".cache/com.example.app");
    const std::string big = home.file(".cache/com.example.app/big.bin", {.size = 40000});
    // Lies one folder deeper than its sibling, so the expected size of the entry is reached only
    // if the measuring descends.
    const std::string nested = home.file(".cache/com.example.app/sub/nested.bin", {.size = 9000});
    const std::string loose = home.file(".cache/loose.bin", {.size = 3000});
    const std::string dsStore = home.file(".cache/.DS_Store", {.size = 10});
    const std::string kept = home.file(".cache/keep.me/data", {.size = 20000});
    const std::string teams = home.file(".cache/com.microsoft.teams/c", {.size = 10});
    const std::string loginItems = home.file(".cache/loginitems-cache/c", {.size = 10});
    home.file(".cache/Songs.musiclibrary/c", {.size = 10});  // a media library: never listed
    // Points at a folder holding about 49000 bytes; if the scan followed the link, its size would
    // be that of the folder and not of the link itself.
    home.symlink(".cache/link", appCache);

    // Risk, rebuildable and administrator rights are set to the opposite of what makeRule gives,
    // so a candidate filled with fixed values instead of the rule's would fail below.
    CleanRule rule = makeRule("user.caches", {"$XDG_CACHE_HOME"});
    rule.risk = RiskLevel::moderate;
    rule.rebuildable = false;
    rule.requiresAdmin = true;
    // The exception names a folder entry of the rule, not the rule folder, so the refusal must
    // touch that one candidate alone.
    const auto events = makeScanner({home.path(".cache/keep.me")})->scanRule(rule);
    const std::vector<Candidate> candidates = candidatesOf(events);
    // Equal counts mean that no event was an inaccessible root. The test stops here otherwise, as
    // the comparisons below would mislead.
    ASSERT_EQ(candidates.size(), events.size());

    struct Expected {
        std::int64_t size;
        std::optional<std::string> protection;
    };
    const std::string caches = home.path(".cache/");
    // The map sorts its keys by bytes, which gives the order the scan must deliver: ".DS_Store"
    // first, then "com.example.app" before "com.microsoft.teams", and "link" before
    // "loginitems-cache" before "loose.bin". The media library is absent on purpose, so listing it
    // breaks the comparison.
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
    // Checks order as well as content. It has to be an assertion that ends the test, because the
    // loop below looks paths up with at(), which throws for an unexpected one.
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
        // The rule says nothing about how to remove, so this is the mode a candidate has when no
        // one chose another.
        EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
        ids.insert(candidate.id);
    }
    // The set drops equal ids, so the counts agree only if the candidates' ids are all different.
    EXPECT_EQ(ids.size(), candidates.size());
}

// A rule folder inside another rule's entry (a browser's cache inside the caches folder, a cache that is an
// entry of the caches folder itself) is offered by the rule that names it, and what lies beside it on the
// way down by the outer rule: every byte once, under the most specific rule, whatever the order of the rules.
TEST_F(CleanScannerTest, NestedRulesOfferEachByteOnceUnderTheMostSpecificRule) {
    const std::string c = home.path(".cache/");
    const std::string l = home.path(".local/state/log/");
    // Kept out of the list of old files because it must not be offered: its profile folder is
    // split around "cache2", which leaves "startupCache" to the outer rule with its age of one
    // day, and one hour is too young.
    const std::string recent =
        home.file(".cache/mozilla/firefox/ab12.default-release/startupCache/s", {.size = 300});
    // Each of these 16 files lies in or is exactly one expected entry, which is what lets the
    // sizes be added up at the end.
    const std::vector<std::string> files = {
        home.file(".cache/app/blob", {.size = 5000}),
        home.file(".cache/go-build/00/a", {.size = 7000}),
        home.file(".cache/go-build/trim.txt", {.size = 100}),
        home.file(".cache/mozilla/firefox/ab12.default-release/cache2/entries/E1", {.size = 9000}),
        home.file(".cache/mozilla/firefox/ab12.default-release/cache2/index", {.size = 200}),
        home.file(".cache/mozilla/firefox/ab12.default-release/safebrowsing/list", {.size = 4000}),
        home.file(".cache/mozilla/firefox/cd34.work/cache2/entries/E2", {.size = 3000}),
        home.file(".cache/mozilla/firefox/profiles.ini.bak", {.size = 10}),
        home.file(".cache/mozilla/firefox/cd34.work/prefs", {.size = 10}),  // beside a rule folder, deep down
        home.file(".cache/mozilla/crashes/c", {.size = 800}),
        home.file(".cache/google-chrome/Default/Cache/x", {.size = 9000}),
        home.file(".cache/google-chrome/Default/prefs", {.size = 300}),
        home.file(".cache/google-chrome/loose", {.size = 900}),
        home.file(".local/state/log/app.log", {.size = 800}),
        home.file(".local/state/log/crash/a.crash", {.size = 600}),
        home.file(".local/state/log/crash/b.ips", {.size = 600}),
    };
    // Every entry is old but the startup cache: a piece of a split folder passes the age on its own.
    for (const std::string& file : files) {
        // Climbs from the file to the folder just below the home and dates each step, since a
        // folder entry is judged by its own date. The loop ends when the path is no longer than
        // the home's, so the home itself keeps its date. It runs once the whole tree exists; a
        // file added later would renew its folder's date.
        for (std::string path = file; path.size() > home.root().size();
             path = fs::deletingLastPathComponent(path))
            test::setTimes(path, kNow - 200 * 24h);
    }
    test::setTimes(recent, kNow - 1h);
    // The folder is the entry the outer rule judges, so it needs the recent date as much as the
    // file inside it.
    test::setTimes(fs::deletingLastPathComponent(recent), kNow - 1h);

    // The outer rule has an age and the inner ones have none, so an entry kept back by age shows
    // that the pieces beside a rule folder are filtered by the outer rule.
    const CleanRule caches = makeRule("user.caches", {"$XDG_CACHE_HOME"}, 1);
    // Covers a rule folder that is a direct entry of another, one found through a "*" three levels
    // down, a chain of three (caches, chrome, chrome.code) and two rules on one folder. The
    // trailing slash of the last path makes its text differ from the one before, so the two agree
    // only once the paths are standardised.
    const std::vector<CleanRule> rules = {
        caches,
        makeRule("go", {"$XDG_CACHE_HOME/go-build"}),
        makeRule("firefox", {"$XDG_CACHE_HOME/mozilla/firefox/*/cache2"}),
        makeRule("chrome", {"$XDG_CACHE_HOME/google-chrome"}),
        makeRule("chrome.code",
                 {"$XDG_CACHE_HOME/google-chrome/Default"}),  // a rule inside a rule inside a rule
        makeRule("user.logs", {"$XDG_STATE_HOME/log"}),
        makeRule("crash", {"$XDG_STATE_HOME/log/crash"}, std::nullopt, std::vector<std::string>{"*.crash"}),
        makeRule("crash.again", {"$XDG_STATE_HOME/log/crash/"}),  // the same folder, another filter
    };
    // Running the rules backwards puts the inner ones first. The split must come from the set of
    // rules in the run, not from what earlier rules have already offered.
    std::vector<CleanRule> reversed(rules.rbegin(), rules.rend());
    for (const auto& order : {rules, reversed}) {
        SCOPED_TRACE(order.front().id + " first");
        const std::vector<Candidate> candidates = makeScanner()->scan(order).value;

        std::map<std::string, std::string> categoryOf;
        for (const Candidate& candidate : candidates) {
            // emplace returns false in its second member when the path is there already, which
            // catches a second offer that a plain assignment would hide.
            EXPECT_TRUE(categoryOf.emplace(candidate.path, candidate.category.rawValue).second)
                << candidate.path << " offered twice";
        }
        const std::string ff = c + "mozilla/firefox/";
        // Only "crash/a.crash" depends on the order: both rules on that folder let it through, so
        // the first to run takes it. "crash/b.ips" fails the "*.crash" pattern and goes to the
        // unfiltered rule either way.
        std::map<std::string, std::string> expected = {
            {c + "app", "user.caches"},
            {c + "go-build/00", "go"},
            {c + "go-build/trim.txt", "go"},
            {ff + "ab12.default-release/cache2/entries", "firefox"},
            {ff + "ab12.default-release/cache2/index", "firefox"},
            {ff + "ab12.default-release/safebrowsing", "user.caches"},
            {ff + "cd34.work/cache2/entries", "firefox"},
            {ff + "cd34.work/prefs", "user.caches"},
            {ff + "profiles.ini.bak", "user.caches"},
            {c + "mozilla/crashes", "user.caches"},
            {c + "google-chrome/loose", "chrome"},
            {c + "google-chrome/Default/Cache", "chrome.code"},
            {c + "google-chrome/Default/prefs", "chrome.code"},
            {l + "app.log", "user.logs"},
            {l + "crash/a.crash", order.front().id == "user.caches" ? "crash" : "crash.again"},
            {l + "crash/b.ips", "crash.again"},
        };
        // Compares whole maps, so an entry too many, such as the recent "startupCache" or an
        // unsplit "mozilla", fails just as a missing one does.
        EXPECT_EQ(categoryOf, expected);

        // No offered entry holds another, and the sizes add up to the files below them, each once.
        std::int64_t offered = 0;
        for (const Candidate& candidate : candidates) {
            // An entry without a size adds 0 and so leaves the sum short of the bytes on disk,
            // which makes the comparison below fail.
            offered += candidate.sizeInBytes.value_or(0);
            // Compares each pair in both directions, as the outer loop takes each candidate in
            // turn as the possible container. Comparing one with itself is harmless, because a
            // path is not its own descendant.
            for (const Candidate& other : candidates)
                EXPECT_FALSE(fs::isDescendant(other.path, candidate.path))
                    << other.path << " in " << candidate.path;
        }
        std::int64_t onDisk = 0;
        for (const std::string& file : files) onDisk += allocatedBytes(file);
        // Folders' own blocks appear on neither side: the files list holds regular files, and a
        // folder entry is measured by its regular files alone.
        EXPECT_EQ(offered, onDisk);
    }
}

// A folder entry is measured as a walk of its own would measure it, hard links inside it counted once.
TEST_F(CleanScannerTest, FolderEntriesGetTheSizeOfTheirOwnWalk) {
    home.file(".cache/google-chrome/Default/Cache/a", {.size = 30000});
    home.file(".cache/google-chrome/Profile 1/c", {.size = 12000});
    // Two names for one file inside the same entry. Its blocks must count once, so "Profile 1" has
    // the size of one 12000-byte file and not of two.
    home.hardLink(".cache/google-chrome/Profile 1/linked-c", ".cache/google-chrome/Profile 1/c");
    home.file(".cache/Homebrew/downloads/e", {.size = 60000});
    home.file(".cache/other/g", {.size = 2000});

    const std::vector<CleanRule> rules = {makeRule("user.caches", {"$XDG_CACHE_HOME"}),
                                          makeRule("chrome", {"$XDG_CACHE_HOME/google-chrome"}),
                                          makeRule("homebrew", {"$XDG_CACHE_HOME/Homebrew"})};
    const std::vector<Candidate> candidates = makeScanner()->scan(rules).value;
    std::set<std::string> folders;
    for (const Candidate& candidate : candidates) {
        SCOPED_TRACE(candidate.path);
        folders.insert(candidate.path);
        // Measures the same folder directly, with the home the scanner was given, so the entry's
        // size must not depend on what the run measured before it or on the trees it keeps.
        EXPECT_EQ(
            candidate.sizeInBytes,
            FastDirectorySizer::measureDirectorySize(candidate.path, std::nullopt, home.root()).value.bytes);
    }
    const std::string root = home.path(".cache/");
    // Homebrew and google-chrome are missing as entries because they are rule folders themselves;
    // what they hold is offered by their own rules, and the caches rule is left with "other".
    EXPECT_EQ(folders, (std::set<std::string>{root + "Homebrew/downloads", root + "google-chrome/Default",
                                              root + "google-chrome/Profile 1", root + "other"}));
    // Index 2 follows from the order of rules and names: "other" from the caches rule, then
    // "Default" and "Profile 1" from the chrome rule, then Homebrew's "downloads".
    EXPECT_EQ(candidates[2].sizeInBytes, allocatedBytes(root + "google-chrome/Profile 1/c"));
}

// The base folders of rule paths: a variable's absolute value, else its default in the home folder.
TEST_F(CleanScannerTest, RulePathsNameTheBaseFoldersOfTheEnvironment) {
    const std::string h = home.root();
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        std::string rulePath;
        std::string expanded;
    };
    // A value that is relative, empty, the root, the home or a folder above it falls back to the
    // default. A usable one is standardised, so "/var/tmp//c/./" becomes "/var/tmp/c".
    // "$XDG_CACHE_HOMEX" stays as it is because the variable's name must be followed by a slash or
    // the end of the path, and "$HOME" is not among the base folders.
    const std::vector<Case> cases = {
        {"unset", {}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"unset config", {}, "$XDG_CONFIG_HOME/Code/Cache", h + "/.config/Code/Cache"},
        {"unset data", {}, "$XDG_DATA_HOME/xorg", h + "/.local/share/xorg"},
        {"unset state", {}, "$XDG_STATE_HOME/log", h + "/.local/state/log"},
        {"absolute", {{"XDG_CACHE_HOME", "/var/tmp/c"}}, "$XDG_CACHE_HOME/pip", "/var/tmp/c/pip"},
        {"standardised", {{"XDG_CACHE_HOME", "/var/tmp//c/./"}}, "$XDG_CACHE_HOME", "/var/tmp/c"},
        {"inside the home", {{"XDG_CACHE_HOME", h + "/cache"}}, "$XDG_CACHE_HOME", h + "/cache"},
        {"relative", {{"XDG_CACHE_HOME", "cache"}}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"empty", {{"XDG_CACHE_HOME", ""}}, "$XDG_CACHE_HOME", h + "/.cache"},
        // A value that would make every file of the home a cache counts as unset.
        {"the home", {{"XDG_CACHE_HOME", h}}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"the home with a slash", {{"XDG_CACHE_HOME", h + "/"}}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"above the home", {{"XDG_CACHE_HOME", temp.path()}}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"the root", {{"XDG_CACHE_HOME", "/"}}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"another variable's value", {{"XDG_DATA_HOME", "/var/tmp/d"}}, "$XDG_CACHE_HOME", h + "/.cache"},
        {"not a base folder", {{"HOME", "/elsewhere"}}, "$HOME/x", "$HOME/x"},
        {"no separator", {}, "$XDG_CACHE_HOMEX", "$XDG_CACHE_HOMEX"},
        {"tilde", {}, "~/.npm/_cacache", h + "/.npm/_cacache"},
        {"absolute rule path", {}, "/opt/cache", "/opt/cache"},
    };
    for (const Case& c : cases) {
        // A new scanner for each case, since a scanner judges its base folders once and keeps the
        // answer; a shared one would answer later cases from the first environment.
        EXPECT_EQ(makeScanner(
                      {}, [] { return kNow; }, c.environment)
                      ->expandedPath(c.rulePath),
                  c.expanded)
            << c.name;
    }
}

// A rule path may name a user folder by its key: it stands for that folder where the desktop puts it, read
// from the dirs file of the configuration home, else its English name.
TEST_F(CleanScannerTest, RulePathsNameTheUserFoldersWhereTheDesktopPutsThem) {
    // Names the download folder in the default configuration home. "$HOME" in this file must
    // become the scanner's home, as the environment given to the scanner holds no HOME.
    home.fileWithContent(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    const test::FixtureTree outside(temp.path());
    // A second dirs file outside the home, with another folder name, so the result shows which of
    // the two was read.
    outside.fileWithContent("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n");
    struct Case {
        std::map<std::string, std::string> environment;
        std::string rulePath;
        std::string expanded;
    };
    // Moving the configuration home changes the file that is read, yet the folder it names still
    // lies in the home: "Descargas" there, not beside the other file. The music folder is in
    // neither file and gets its English name. "$XDG_DOWNLOAD_DIRS" has one letter too many to be a
    // key and stays unchanged.
    const std::vector<Case> cases = {
        {{}, "$XDG_DOWNLOAD_DIR", home.path("Téléchargements")},
        {{}, "$XDG_DOWNLOAD_DIR/partials", home.path("Téléchargements/partials")},
        {{{"XDG_CONFIG_HOME", temp / "config"}}, "$XDG_DOWNLOAD_DIR", home.path("Descargas")},
        {{}, "$XDG_MUSIC_DIR", home.path("Music")},
        {{}, "$XDG_DOWNLOAD_DIRS", "$XDG_DOWNLOAD_DIRS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeScanner(
                      {}, [] { return kNow; }, c.environment)
                      ->expandedPath(c.rulePath),
                  c.expanded)
            << c.rulePath;

    // Made along with a partial file in "Downloads", the English default, so a scan that ignored
    // the dirs file would find the wrong one of the two.
    const std::string partial = home.fileWithContent("Téléchargements/film.mkv.part", "half a film");
    home.fileWithContent("Downloads/other.part", "not the desktop's downloads folder");
    const CleanRule rule = makeRule("user.incomplete-downloads", {"$XDG_DOWNLOAD_DIR"}, std::nullopt,
                                    std::vector<std::string>{"*.part"});
    EXPECT_THAT(pathsOf(makeScanner()->scan({rule}).value), ElementsAre(partial));
}

// A cache home that really leads to the home or into Documents is no cache home: the scan offers none of
// the user's documents as caches, whichever way the variable or the default folder gets there.
TEST_F(CleanScannerTest, ACacheHomeLeadingIntoTheUsersFilesOffersNothingOfThem) {
    // The folder with the English name must stay out of reach even though the dirs file below
    // names another documents folder, so both are filled.
    const std::string receipt = home.fileWithContent("Documents/receipt.pdf", "scanned receipt");
    home.fileWithContent("Dokumente/brief.odt", "a letter");
    home.fileWithContent(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The real cache, which the scan must fall back to when it refuses the variable. Without it an
    // empty result could not be told from a fallback that never happened.
    home.fileWithContent(".cache/fontconfig/cache-1", "cache");
    const test::FixtureTree outside(temp.path());
    // The links lie outside the home, so their own paths look acceptable and only following them
    // shows where they lead.
    const std::string links = outside.folder("links");
    outside.symlink("links/toHome", home.root());
    outside.symlink("links/toDocuments", home.path("Dokumente"));
    struct Case {
        std::string name;
        std::map<std::string, std::string> environment;
        bool cacheIsLinkToHome = false;
    };
    // The last case alters the tree and does not restore it, so it must stay last: a case after it
    // would find ".cache" to be a link to the home.
    const std::vector<Case> cases = {
        {"a link to the home", {{"XDG_CACHE_HOME", links + "/toHome"}}},
        {"a link to the documents folder", {{"XDG_CACHE_HOME", links + "/toDocuments"}}},
        {"up from the cache into Documents", {{"XDG_CACHE_HOME", home.path(".cache/../Documents")}}},
        {"the documents folder the desktop names", {{"XDG_CACHE_HOME", home.path("Dokumente")}}},
        {"the default folder a link to the home", {}, true},
    };
    const CleanRule caches = makeRule("user.caches", {"$XDG_CACHE_HOME"});
    for (const Case& c : cases) {
        if (c.cacheIsLinkToHome) {
            // Moves the real cache out of the home to free its name for the link. Now the default
            // folder leads to the home as well, which leaves the variable without a folder.
            std::filesystem::rename(home.path(".cache"), temp / "cache");
            home.symlink(".cache", home.root());
        }
        const std::vector<std::string> offered = pathsOf(makeScanner(
                                                             {}, [] { return kNow; }, c.environment)
                                                             ->scan({caches})
                                                             .value);
        // Names the offending path before the comparison below, which on its own would only show
        // that two lists differ. The configuration folder is included because it would turn up as
        // an entry if the home itself were scanned.
        for (const std::string& path : offered) {
            EXPECT_FALSE(fs::isSameOrDescendant(path, home.path("Documents")) ||
                         fs::isSameOrDescendant(path, home.path("Dokumente")) || path == home.path(".config"))
                << c.name << " offers " << path;
        }
        // With the variable refused, the default folder gives its one entry, "fontconfig". With
        // the default refused too, the rule path expands to nothing and the result is empty.
        EXPECT_EQ(offered, c.cacheIsLinkToHome ? std::vector<std::string>{}
                                               : std::vector<std::string>{home.path(".cache/fontconfig")})
            << c.name;
    }
}

// Keys and password stores under the cache home are never offered as caches: a secret file carries the
// policy's refusal and a folder holding one, however deep, is not offered whole.
TEST_F(CleanScannerTest, SecretFilesAndFoldersHoldingThemAreNotOfferedAsCaches) {
    // This text and the next are compared word for word with the policy's reasons, so changing the
    // wording there means changing it here.
    const std::string secretFile = "arquivo de chaves ou senhas é protegido";
    const std::string holdsProtected = "pasta contém itens protegidos";
    struct Case {
        std::string entry;    // made below the cache home
        std::string offered;  // the candidate it gives, relative to the cache home
        std::optional<std::string> reason;
    };
    // A secret file directly in the cache home is refused for itself, while one further down gives
    // its reason to the entry above it: "sync/a/b/c/logins.json" lies four levels below the entry
    // "sync". The public half of a key pair is no secret and must stay free of a reason.
    const std::vector<Case> cases = {
        {"id_ed25519", "id_ed25519", secretFile},
        {"login.keyring", "login.keyring", secretFile},
        {"vault.kdbx", "vault.kdbx", secretFile},
        {"backup/profile/key4.db", "backup", holdsProtected},
        {"sync/a/b/c/logins.json", "sync", holdsProtected},
        {"thumbnails/x.png", "thumbnails", std::nullopt},
        {"id_ed25519.pub", "id_ed25519.pub", std::nullopt},
    };
    for (const Case& c : cases) home.fileWithContent(".cache/" + c.entry, "content");
    std::map<std::string, std::optional<std::string>> reasons;
    for (const Candidate& candidate :
         makeScanner()->scan({makeRule("user.caches", {"$XDG_CACHE_HOME"})}).value)
        reasons[candidate.path] = candidate.protectionReason;
    // The seven cases sit in seven different entries, so equal sizes rule out extra candidates and
    // show that refused entries are reported as well.
    ASSERT_EQ(reasons.size(), cases.size());
    for (const Case& c : cases) {
        const auto found = reasons.find(home.path(".cache/" + c.offered));
        ASSERT_NE(found, reasons.end()) << c.entry;
        EXPECT_EQ(found->second, c.reason) << c.entry;
    }
}

// A "*" component stands for each folder there whose name it matches; links and plain files are not folders
// to it, and hidden names need a hidden pattern.
TEST_F(CleanScannerTest, StarComponentsStandForEachMatchingFolder) {
    // The tree holds two folders that fit the usual pattern and, beside them, one without a
    // "cache", a hidden one, a plain file and a link to a folder, each of which the matching must
    // treat differently.
    home.folder(".var/app/org.example.Editor/cache");
    home.folder(".var/app/com.example.Chat/cache");
    home.folder(".var/app/org.example.NoCache");
    home.folder(".var/app/.hidden/cache");
    home.file(".var/app/a-file", {.size = 10});
    home.folder("elsewhere/cache");
    home.symlink(".var/app/linked", home.path("elsewhere"));
    home.folder(".cache/mozilla/firefox/ab12.default-release/cache2");
    home.folder(".cache/mozilla/firefox/cd34.default/cache2");
    home.folder(".cache/mozilla/firefox/Crash Reports");
    const std::string app = home.path(".var/app/");
    const std::string ff = home.path(".cache/mozilla/firefox/");
    struct Case {
        std::string rulePath;
        std::vector<std::string> folders;
    };
    // The star is matched against folders that exist, while the fixed rest of the path is appended
    // unchecked; this is why "org.example.NoCache/cache" is listed. "*.default*" also fits
    // "cd34.default", as a star may stand for nothing. The matches are sorted by bytes, which puts
    // the capital of "Crash Reports" before "ab12". A relative path and a star below a plain file
    // give nothing.
    const std::vector<Case> cases = {
        // Every matching folder, whether or not the rest of the path is there (the scan passes over those).
        {"~/.var/app/*/cache",
         {app + "com.example.Chat/cache", app + "org.example.Editor/cache",
          app + "org.example.NoCache/cache"}},
        {"~/.var/app/.*/cache", {app + ".hidden/cache"}},
        {"~/.var/app/org.*", {app + "org.example.Editor", app + "org.example.NoCache"}},
        {"~/.var/app/*Chat*/cache", {app + "com.example.Chat/cache"}},
        {"$XDG_CACHE_HOME/mozilla/firefox/*.default*/cache2",
         {ff + "ab12.default-release/cache2", ff + "cd34.default/cache2"}},
        {"$XDG_CACHE_HOME/*/*/*/cache2",
         {ff + "Crash Reports/cache2", ff + "ab12.default-release/cache2", ff + "cd34.default/cache2"}},
        {"~/.var/app/*.none/cache", {}},
        {"~/missing/*/cache", {}},
        {"~/.var/app/a-file/*", {}},
        {"relative/*", {}},
        {"~/.var/app/org.example.Editor/cache", {app + "org.example.Editor/cache"}},
        {"~/not/there", {home.path("not/there")}},
    };
    auto scanner = makeScanner();
    for (const Case& c : cases) EXPECT_EQ(scanner->expandedFolders(c.rulePath), c.folders) << c.rulePath;

    // The scan takes the entries of each match.
    const std::string blob = home.file(".var/app/com.example.Chat/cache/blob", {.size = 10});
    // Lies in a subfolder, so the entry expected from this match is the folder "tiles" and not the
    // file.
    const std::string tile = home.file(".var/app/org.example.Editor/cache/tiles/t", {.size = 10});
    home.file("elsewhere/cache/not-through-a-link", {.size = 10});
    // The order follows the sorted matches, the Chat folder before the Editor one. The match whose
    // "cache" does not exist adds no candidate, and the file behind the link stays out.
    EXPECT_THAT(pathsOf(candidatesOf(scanner->scanRule(makeRule("user.caches", {"~/.var/app/*/cache"})))),
                ElementsAre(blob, fs::deletingLastPathComponent(tile)));
}

// A rule path that is missing or is a plain file gives no event at all, unlike a folder that
// exists but can't be listed, which is reported as an inaccessible root.
TEST_F(CleanScannerTest, ExpandsTildeAndPassesOverMissingFoldersAndFiles) {
    const std::string notes = home.file("notes.txt", {.size = 10});
    const std::string projects = home.folder("Projects");
    const test::FixtureTree outsideTree(temp / "outside");
    outsideTree.folder("");
    const std::string report = outsideTree.file("report.txt", {.size = 10});
    const std::string outside = outsideTree.root();

    // "notes.txt" is named as a path of its own, which gives nothing, and is also an entry of "~",
    // which offers it once. "Projects" comes before it because capitals sort first, and the
    // outside folder follows as a later path of the rule.
    const auto rule = makeRule("mixed", {"~/missing", "~/notes.txt", "~", outside, outside + "/gone"});
    const auto events = makeScanner()->scanRule(rule);
    EXPECT_THAT(pathsOf(candidatesOf(events)), ElementsAre(projects, notes, report));
    // The counts differ if one of the missing paths was reported as inaccessible.
    EXPECT_EQ(candidatesOf(events).size(), events.size());
}

TEST_F(CleanScannerTest, StreamDeliversRulesInOrderAndScanKeepsOnlyCandidates) {
    const std::string a = home.file("A/a.txt", {.size = 10});
    const std::string b = home.file("B/b.txt", {.size = 10});
    // The rules are listed against the alphabet, so the expected order can come only from the
    // order of the list.
    const std::vector<CleanRule> rules = {makeRule("rule.b", {"~/B"}), makeRule("rule.a", {"~/A"})};
    auto scanner = makeScanner();

    std::vector<std::string> streamed;
    // The stream is read to its end before the scanner is used again, as it takes one call at a
    // time. Reading a candidate from an event of the other kind would throw, so an inaccessible
    // root fails the test.
    auto stream = scanner->events(rules);
    while (auto event = stream.receive()) streamed.push_back(event->candidate().path);
    EXPECT_THAT(streamed, ElementsAre(b, a));

    EXPECT_THAT(pathsOf(scanner->scan(rules).value), ElementsAre(b, a));
    EXPECT_THAT(scanner->scan({}).value, IsEmpty());
    // With no rules the stream must still end; otherwise receive would wait forever.
    auto empty = scanner->events({});
    EXPECT_FALSE(empty.receive().has_value());
}

TEST_F(CleanScannerTest, StopKeepsWhatWasFoundAndScansNothingMore) {
    const std::string first = home.file("First/one.txt", {.size = 10});
    home.file("Second/two.txt", {.size = 10});
    home.file("Third/three.txt", {.size = 10});
    const std::vector<CleanRule> rules = {makeRule("first", {"~/First"}), makeRule("second", {"~/Second"}),
                                          makeRule("third", {"~/Third"})};

    // A stop requested beforehand: the scan must open no folder, yet still return normally and say
    // that it was stopped.
    std::stop_source stop;
    stop.request_stop();
    const auto notStarted = makeScanner()->scan(rules, stop.get_token());
    EXPECT_THAT(notStarted.value, IsEmpty());
    EXPECT_TRUE(notStarted.stopped);

    // The clock is read as each folder is opened, before its entries: asking to stop at the second
    // folder leaves the first rule's candidate and nothing after it.
    std::stop_source later;
    int folders = 0;
    // The clock doubles as a probe that counts the folders opened. The first call lets the first
    // rule run through; the second asks for the stop and still returns a valid time, so the
    // interruption falls between opening the folder and its first entry.
    auto scanner = makeScanner({}, [&] {
        if (++folders == 2) later.request_stop();
        return kNow;
    });
    const auto stopped = scanner->scan(rules, later.get_token());
    EXPECT_THAT(pathsOf(stopped.value), ElementsAre(first));
    EXPECT_TRUE(stopped.stopped);
    // A third reading of the clock would mean that the scan had gone on to the last rule's folder
    // after the stop.
    EXPECT_EQ(folders, 2);
}

// One file in each of 200 rules makes the number of candidates equal the number of rules done, so
// a stop counted in rules can be checked against the result.
TEST_F(CleanScannerTest, AStopFromTheProgressSinkEndsALargeScanEarly) {
    std::vector<CleanRule> rules;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "R" + std::to_string(i);
        home.file(name + "/entry.txt", {.size = 10});
        rules.push_back(makeRule(name, {"~/" + name}));
    }
    auto scanner = makeScanner();

    ScanProgress whole;
    // No stop token here, just a progress sink, so the scan has to run to its end.
    const auto complete = scanner->scan(rules, ScanControl({}, &whole));
    EXPECT_FALSE(complete.stopped);
    EXPECT_EQ(complete.value.size(), 200u);
    // Items count the rules done, not the entries found; here both come to 200.
    EXPECT_EQ(whole.snapshot().items, 200);
    EXPECT_EQ(whole.snapshot().totalItems, 200);

    // Uses the scanner that has just finished a complete scan. What has been offered is remembered
    // for one run only, so the same paths must be offered again.
    test::StopAfterItems progress(3);
    const auto stopped = scanner->scan(rules, progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.value.size(), 3u);  // the stop is seen before the fourth rule
    // A stopped scan must also leave the progress in its final stage, so that whoever watches it
    // does not wait for more.
    EXPECT_EQ(progress.snapshot().stage, ScanStage::finished);
}

TEST_F(CleanScannerTest, MeasuresFoldersAgainstItsOwnHomeFolder) {
    // The home's "Music/Music" is a media library of this home; the scanner must leave it out of the
    // size of "Music", whatever the home folder of the process running it.
    const std::string music = home.folder("Music");
    // Much larger than the loose file beside it, so counting the library by mistake could not go
    // unnoticed: 100000 bytes against 4096.
    home.file("Music/Music/Media/song.m4a", {.size = 100000});
    const std::string loose = home.file("Music/loose.mp3", {.size = 4096});

    const auto events = makeScanner()->scanRule(makeRule("home", {"~"}));
    const std::vector<Candidate> candidates = candidatesOf(events);
    // The home has "Music" as its one entry. The library inside reduces the size of that entry but
    // does not keep it from being offered.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].path, music);
    EXPECT_EQ(candidates[0].sizeInBytes, allocatedBytes(loose));
    // The entry the scan saw, for the remover's check that it is still the one there.
    EXPECT_EQ(candidates[0].identity, fs::entryIdentity(music));
}

TEST_F(CleanScannerTest, UnlistableFolderIsOneInaccessibleRootAndUnreadableDatesPassTheAge) {
    // Opens the temporary folder to other users. The scan below runs as another user, who must be
    // able to reach the home before the modes of the folders in it can matter.
    temp.allowOthers();
    // Mode 0700 gives other users nothing, so listing this folder fails and must give a single
    // event for the folder itself, not one for what it holds.
    const std::string locked = home.folder("Locked", 0700);
    home.file("Locked/inside.log", {.size = 10});
    // Listable but not searchable for others: names can be read, nothing about the entries.
    const std::string opaque = home.folder("Opaque", 0744);
    home.file("Opaque/undated.log", {.size = 10});
    const std::string recent = home.file("Open/recent.log", {.size = 10});
    const std::string old = home.file("Open/old.log", {.size = 10});
    test::setTimes(recent, kNow - 1h);
    test::setTimes(old, kNow - 30 * 24h);

    // The tree and its dates are made beforehand with the test's own rights, since the other user
    // could not create them. The scanner is built and used inside the call, so that its reads
    // happen with the reduced rights.
    test::runAsNobody([&] {
        auto scanner = makeScanner();
        const auto events = scanner->scanRule(makeRule("logs", {"~/Locked", "~/Opaque", "~/Open"}, 7));
        // Three events from three folders: the locked one, the entry without a date and the old
        // file. The file changed one hour ago fails the 7 days and gives none.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_FALSE(events[0].isCandidate());
        EXPECT_EQ(events[0].inaccessibleRoot(), locked);
        ASSERT_TRUE(events[1].isCandidate());
        EXPECT_EQ(events[1].candidate().path, opaque + "/undated.log");
        // No size at all rather than 0, which keeps an entry that could not be measured apart from
        // an empty one.
        EXPECT_EQ(events[1].candidate().sizeInBytes, std::nullopt);
        ASSERT_TRUE(events[2].isCandidate());
        EXPECT_EQ(events[2].candidate().path, old);
    });
}

// The shipped catalog over a home shaped like a desktop user's: the crash reports applications keep in the
// home, the previous session's log and the caches kept outside the cache home are each offered under their
// rule with the size of what they hold; profiles, settings (the crash reporters' own among them), the
// current session's log and documents are not, and neither is a report younger than the rule's age.
TEST_F(CleanScannerTest, ShippedRulesOfferCrashReportsAndCachesKeptOutsideTheCacheHome) {
    struct Place {
        std::string file;     // written, 200 days old
        std::string offered;  // the entry offered for it (a folder holding it), or none
        std::string rule;     // empty: not offered
    };
    const std::string ff = ".mozilla/firefox/";
    const std::string tb = ".thunderbird/";
    const std::string chrome = ".config/google-chrome/";
    // A place with no offered entry but with a rule is offered as the file itself, because it lies
    // directly in a folder of that rule. Where a folder is named, as for the two thumbnails, the
    // file lies deeper and the folder is the entry.
    const std::vector<Place> places = {
        {ff + "Crash Reports/pending/0d1e2f3a.dmp", "", "user.crash-reports"},
        {ff + "Crash Reports/pending/0d1e2f3a.extra", "", "user.crash-reports"},
        {ff + "Crash Reports/submitted/bp-1a2b3c4d.txt", "", "user.crash-reports"},
        {ff + "ab12.default-release/minidumps/2b3c4d5e.dmp", "", "user.crash-reports"},
        {tb + "Crash Reports/pending/3c4d5e6f.dmp", "", "user.crash-reports"},
        {tb + "Crash Reports/submitted/bp-4d5e6f70.txt", "", "user.crash-reports"},
        {tb + "cd34.default/minidumps/5e6f7081.dmp", "", "user.crash-reports"},
        {chrome + "Crash Reports/completed/6f708192.dmp", "", "user.crash-reports"},
        {chrome + "Crash Reports/pending/708192a3.meta", "", "user.crash-reports"},
        {".config/BraveSoftware/Brave-Browser/Crash Reports/completed/8192a3b4.dmp", "",
         "user.crash-reports"},
        {".config/Code/Crashpad/completed/92a3b4c5.dmp", "", "user.crash-reports"},
        {".config/Code/Crashpad/pending/a3b4c5d6.dmp", "", "user.crash-reports"},
        {".xsession-errors.old", "", "user.session-log"},
        {chrome + "ShaderCache/data_0", "", "browsers.chrome-cache"},
        {chrome + "GrShaderCache/data_1", "", "browsers.chrome-cache"},
        {chrome + "Default/GPUCache/index-dir/the-real-index", chrome + "Default/GPUCache/index-dir",
         "browsers.chrome-cache"},
        {chrome + "Profile 1/GPUCache/data_2", "", "browsers.chrome-cache"},
        {".config/chromium/Default/GPUCache/data_0", "", "browsers.chromium-cache"},
        {".config/microsoft-edge/ShaderCache/data_0", "", "browsers.edge-cache"},
        {".config/BraveSoftware/Brave-Browser/Default/GPUCache/data_0", "", "browsers.brave-cache"},
        {".config/vivaldi/GrShaderCache/data_0", "", "browsers.vivaldi-cache"},
        {".config/opera/GPUCache/data_0", "", "browsers.opera-cache"},
        {".config/Element/GPUCache/data_0", "", "apps.gpu-caches"},
        {".config/Slack/GPUCache/data_0", "", "apps.slack-cache"},  // its own rule keeps it
        {".thumbnails/normal/0a1b2c3d.png", ".thumbnails/normal", "user.caches"},
        {".thumbnails/normal/1b2c3d4e.png", ".thumbnails/normal", "user.caches"},
        {".java/deployment/cache/6.0/12/3f4e5a6b-1c2d3e4f", ".java/deployment/cache/6.0", "user.caches"},
        {".wine/drive_c/windows/temp/msi3f2a.tmp", "", "user.caches"},
        // What stays: profiles, settings, the crash reporters' settings, the session's log, documents.
        {ff + "profiles.ini", "", ""},
        {ff + "ab12.default-release/prefs.js", "", ""},
        {ff + "ab12.default-release/places.sqlite", "", ""},
        {ff + "Crash Reports/crashreporter.ini", "", ""},
        {ff + "Crash Reports/InstallTime20240101000000", "", ""},
        {tb + "cd34.default/prefs.js", "", ""},
        {chrome + "Local State", "", ""},
        {chrome + "Default/Preferences", "", ""},
        {chrome + "Crash Reports/settings.dat", "", ""},
        {".config/Code/Crashpad/settings.dat", "", ""},
        {".config/Code/User/settings.json", "", ""},
        {".config/Element/config.json", "", ""},
        {".java/deployment/deployment.properties", "", ""},
        {".wine/drive_c/users/u/Documents/letter.doc", "", ""},
        {".wine/system.reg", "", ""},
        {".xsession-errors", "", ""},
        {"notes.txt", "", ""},
        {"Documents/report.odt", "", ""},
    };
    // Maps the path of each expected entry to its rule and its bytes, in the same shape as what
    // the scan gives, so the two can be compared whole.
    std::map<std::string, std::pair<std::string, std::int64_t>> expected;
    for (const Place& place : places) {
        // The size grows with the length of the path, so many entries differ in size and a mix-up
        // shows: "notes.txt" with 9 characters gets 3900 bytes, ".wine/system.reg" with 16 gets
        // 4600, which is one 4096-byte block against two.
        const std::string file = home.file(place.file, {.size = 3000 + place.file.size() * 100});
        // Dates the file and the folders above it again for each place. Adding a second file to a
        // folder renews its date, and the pass for that file sets it back.
        for (std::string path = file; path.size() > home.root().size();
             path = fs::deletingLastPathComponent(path))
            test::setTimes(path, kNow - 200 * 24h);
        // A place without a rule is still written and dated, so it is old enough to be offered and
        // stays out only because no rule reaches it.
        if (place.rule.empty()) continue;
        // A new key starts with an empty rule and 0 bytes, so files sharing an entry add up: the
        // two thumbnails together give the size of ".thumbnails/normal".
        auto& [rule, bytes] = expected[home.path(place.offered.empty() ? place.file : place.offered)];
        rule = place.rule;
        bytes += allocatedBytes(file);
    }
    // A report younger than the rule's 30 days stays for now.
    test::setTimes(home.file(".config/Code/Crashpad/completed/b4c5d6e7.dmp", {.size = 3000}),
                   kNow - 10 * 24h);

    // Decodes the built-in document itself, so changing a path, an age or a rule id there can make
    // this test fail.
    const CleanCatalog catalog = CleanCatalog::decode(builtInCleanCatalogDocument());
    std::map<std::string, std::pair<std::string, std::int64_t>> offered;
    for (const Candidate& candidate : makeScanner()->scan(catalog.rules).value) {
        // The reason in the message is read only when the check fails, as gtest evaluates the
        // streamed text just then; on success the optional is empty and is not dereferenced.
        EXPECT_FALSE(candidate.protectionReason) << candidate.path << ": " << *candidate.protectionReason;
        // An entry that was not measured becomes -1, which no sum of file sizes can equal, so it
        // fails instead of passing as empty.
        offered[candidate.path] = {candidate.category.rawValue, candidate.sizeInBytes.value_or(-1)};
    }
    // The whole maps are compared, so a profile, a setting or the young report turning up fails
    // the test as surely as a missing cache.
    EXPECT_EQ(offered, expected);
}

}  // namespace
}  // namespace novra
