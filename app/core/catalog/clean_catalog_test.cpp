/*
 * Checks how the catalog is chosen, decoded, translated, encoded and compared, and holds the
 * built-in document to rules about which folders it may name. Most tests run a table of cases: a
 * case alters a known good rule or the files in a temporary folder, and the loop compares the
 * outcome. The fixture points string lookups at a temporary folder of its own, so texts stay
 * English until a test writes a table and applies a language. The tests on the built-in document
 * read the real shipped text, so editing that document can make them fail.
 */
#include "app/core/catalog/clean_catalog.h"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/core/catalog/built_in_clean_catalog.h"
#include "app/core/language/localized.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using nlohmann::json;

// A rule with the required keys and an age but no name patterns, so cases can remove one optional
// key and add the other. The outer braces become an object because their elements are pairs that
// start with a string; the single string in braces after "paths" becomes an array of one.
json validRule() {
    return json{{"id", "user.caches"},
                {"title", "App caches"},
                {"group", "system"},
                {"paths", {"$XDG_CACHE_HOME"}},
                {"minAgeDays", 1},
                {"rebuildable", true},
                {"requiresAdmin", false},
                {"risk", "low"},
                {"reason", "Caches that apps rebuild automatically when needed."}};
}

// The braces around `rule` make an array with that one rule in it. The version is free to choose,
// so a test can use it to mark where a catalog came from.
json documentWith(const json& rule, int version = 1) { return json{{"version", version}, {"rules", {rule}}}; }

using test::writeFile;

// Lookups read an empty resource folder unless a test writes a string table into it.
class CleanCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(strings_.path());
        applyLanguageBundle(std::nullopt);
    }
    // Runs before the fixture's members are destroyed, so the override is gone before the folder
    // it points to.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    test::TempDir strings_;
    // Passed to `load` explicitly as the resource folder and kept apart from `strings_`, so
    // catalog files and string tables do not mix.
    test::TempDir bundle_;
};

TEST_F(CleanCatalogTest, TakesTheFirstBundledCopyThatDecodesElseTheBuiltInOne) {
    const std::string root = bundle_ / "catalog.json";
    const std::string nested = bundle_ / "Resources/catalog.json";
    // The three sources differ in version alone, so 11, 12 or 13 in the result tells which one was
    // used.
    const std::string rootValid = documentWith(validRule(), 11).dump();
    const std::string nestedValid = documentWith(validRule(), 12).dump();
    const std::string builtIn = documentWith(validRule(), 13).dump();
    json unknownRisk = validRule();
    // Well-formed JSON with a word outside low, moderate and high. It shows that a copy is also
    // passed over when it parses but does not decode.
    unknownRisk["risk"] = "medium";

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::int64_t expectedVersion;
    };
    const std::vector<Case> cases{
        {"both valid: the root copy", [&] { writeFile(root, rootValid), writeFile(nested, nestedValid); },
         11},
        {"root not JSON", [&] { writeFile(root, "{\"version\": 1,"), writeFile(nested, nestedValid); }, 12},
        {"root with an unknown risk word",
         [&] { writeFile(root, documentWith(unknownRisk).dump()), writeFile(nested, nestedValid); }, 12},
        {"only the nested copy", [&] { writeFile(nested, nestedValid); }, 12},
        {"neither copy", [] {}, 13},
        {"root is a folder, nested copy empty",
         [&] { std::filesystem::create_directories(root), writeFile(nested, ""); }, 13},
        {"root is a pipe (never waited on)", [&] { ASSERT_EQ(::mkfifo(root.c_str(), 0644), 0); }, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, be it a file, a folder or a pipe. Without this,
        // "neither copy" would still find the nested file of the case before it and give 12
        // instead of 13, and mkfifo would fail on the folder left at the same path.
        std::filesystem::remove_all(root);
        std::filesystem::remove_all(bundle_ / "Resources");
        c.arrange();
        const CleanCatalog catalog = CleanCatalog::load(bundle_.path(), builtIn);
        EXPECT_EQ(catalog.version, c.expectedVersion);
        // Stops the test here if the count is wrong, as the next line indexes the first rule.
        ASSERT_EQ(catalog.rules.size(), 1u);
        EXPECT_EQ(catalog.rules[0].id, "user.caches");
    }

    // The last case left a pipe at this path, and opening a pipe for writing normally waits for a
    // reader, so it has to go before the file is written.
    std::filesystem::remove(root);
    writeFile(root, R"({"version": 2, "rules": []})");
    // A catalog without rules is valid and wins over the built-in one: version 2 comes back, not
    // 13.
    EXPECT_EQ(CleanCatalog::load(bundle_.path(), builtIn), (CleanCatalog{2, {}}));
}

TEST_F(CleanCatalogTest, AbsentAndNullOptionalKeysBothMeanNone) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::optional<std::int64_t> minAgeDays;
        std::optional<std::vector<std::string>> namePatterns;
    };
    // `validRule` has no name patterns, so erasing the age is enough for "both absent". The third
    // case keeps an empty list apart from no list: it must come back as an optional holding an
    // empty vector.
    const std::vector<Case> cases{
        {"both absent", [](json& r) { r.erase("minAgeDays"); }, std::nullopt, std::nullopt},
        {"both null",
         [](json& r) {
             r["minAgeDays"] = nullptr;
             r["namePatterns"] = nullptr;
         },
         std::nullopt, std::nullopt},
        {"an age and an empty pattern list", [](json& r) { r["namePatterns"] = json::array(); }, 1,
         std::vector<std::string>{}},
        {"patterns given, negative age kept",
         [](json& r) {
             // A negative number is stored as signed, so this takes the second half of `integer`,
             // while the age of 1 takes the unsigned branch. Decoding sets no lower bound on the
             // age.
             r["minAgeDays"] = -3;
             r["namePatterns"] = {"*.part", "*.download"};
         },
         -3, std::vector<std::string>{"*.part", "*.download"}},
        {"unknown keys are ignored",
         [](json& r) {
             // The value is a nested object, which shows that the content of an unknown key is not
             // looked at either.
             r["colour"] = {{"any", "thing"}};
         },
         1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the changes do not add up from one case to the next.
        json rule = validRule();
        c.change(rule);
        // Going through text matters: the age 1 built from an int is signed in memory but unsigned
        // once parsed, which is the form a real document gives.
        const CleanCatalog catalog = CleanCatalog::decode(documentWith(rule).dump());
        ASSERT_EQ(catalog.rules.size(), 1u);
        EXPECT_EQ(catalog.rules[0].minAgeDays, c.minAgeDays);
        EXPECT_EQ(catalog.rules[0].namePatterns, c.namePatterns);
        EXPECT_EQ(catalog.rules[0].paths, std::vector<std::string>{"$XDG_CACHE_HOME"});
        EXPECT_EQ(catalog.rules[0].risk, RiskLevel::low);
    }
}

TEST_F(CleanCatalogTest, RejectsTheWholeDocumentForOneBadValue) {
    struct Case {
        std::string name;
        std::function<std::string()> document;
        const char* messagePart;
    };
    // Returns a function that builds the document later, inside the loop at the end of the test.
    // `change` is captured by value because the parameter is gone by then. With a good rule in
    // front, the test also shows that rules already decoded do not save the document, and the
    // error must name index 1.
    auto changedRule = [](std::function<void(json&)> change) {
        return [change] {
            json rule = validRule();
            change(rule);
            json document{{"version", 1}, {"rules", {validRule(), rule}}};  // the bad rule comes second
            return document.dump();
        };
    };
    std::vector<Case> cases;
    for (const char* key :
         {"id", "title", "group", "paths", "rebuildable", "requiresAdmin", "risk", "reason"}) {
        // A missing key is reported at the rule, not at the key's own path, giving "rules[1]: the
        // key "id" is missing". The expected part is therefore the same for all eight keys.
        cases.push_back({std::string("missing ") + key, changedRule([key](json& r) { r.erase(key); }),
                         "rules[1]: the key"});
    }
    // The message has to contain the key's name, as in "rules[1].minAgeDays: expected an integer".
    // No value is converted to fit: "7" is not a number, true is not an integer, 0 is not false,
    // and "Low" is not "low". Null is refused for `title` because that key is required, although
    // it would be fine for an optional one.
    const std::vector<std::pair<const char*, json>> wrongValues{
        {"id", 5},
        {"title", nullptr},
        {"paths", "$XDG_CACHE_HOME"},
        {"paths", {1}},
        {"minAgeDays", "7"},
        {"minAgeDays", 1.5},
        {"minAgeDays", true},
        {"namePatterns", "*.part"},
        {"namePatterns", {nullptr}},
        {"rebuildable", "yes"},
        {"requiresAdmin", 0},
        {"risk", "medium"},
        {"risk", "Low"},
        {"risk", 1},
        {"reason", json::array()},
    };
    for (const auto& [key, value] : wrongValues) {
        cases.push_back({std::string(key) + " = " + value.dump(),
                         changedRule([key, value](json& r) { r[key] = value; }), key});
    }
    cases.push_back({"an age beyond 64 bits",
                     [] {
                         // The text is put together by hand so that the number reaches the parser
                         // exactly as written. It is the largest unsigned 64-bit value, so it is
                         // parsed as an integer and then refused by the range check in `integer`,
                         // not by the type check.
                         return R"({"version": 1, "rules": [)" + [] {
                             json rule = validRule();
                             // Removed first, so the key does not appear twice once the new age is
                             // appended.
                             rule.erase("minAgeDays");
                             std::string text = rule.dump();
                             // Drops the closing brace of the rule; the appended text adds the age
                             // and then closes the rule, the array and the document.
                             text.pop_back();
                             return text + R"(, "minAgeDays": 18446744073709551615}]})";
                         }();
                     },
                     "minAgeDays"});
    // The version is read before the rules, so the empty rule list is not reached.
    cases.push_back({"no version", [] { return json{{"rules", json::array()}}.dump(); }, "version"});
    cases.push_back({"version as text",
                     [] {
                         return json{{"version", "1"}, {"rules", json::array()}}.dump();
                     },
                     "version"});
    cases.push_back({"no rules", [] { return json{{"version", 1}}.dump(); }, "rules"});
    cases.push_back({"rules as an object",
                     [] {
                         // The key is there, so the lookup succeeds, and the array check that
                         // follows has to refuse it.
                         return json{{"version", 1}, {"rules", json::object()}}.dump();
                     },
                     "rules"});
    cases.push_back({"a rule that is not an object",
                     [] {
                         // The array check passes and `decodeRule` refuses the element, hence the
                         // index in the expected message.
                         return json{{"version", 1}, {"rules", {5}}}.dump();
                     },
                     "rules[0]"});
    cases.push_back({"a list at the top", [] { return std::string("[]"); }, "document"});
    cases.push_back({"not JSON", [] { return std::string("{\"version\": 1, "); }, "parse error"});
    // An empty text counts as a parse error in `decode`; it is `load` that treats an empty
    // built-in text as not bundled.
    cases.push_back({"empty", [] { return std::string(); }, "parse error"});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CleanCatalog::decode(c.document());
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const CleanCatalog::LoadError& error) {
            EXPECT_EQ(error.kind(), CleanCatalog::LoadError::Kind::malformed);
            EXPECT_NE(error.message().find(c.messagePart), std::string::npos) << error.message();
        }
    }
}

TEST_F(CleanCatalogTest, TheBuiltInDocumentFailingIsTheOnlyError) {
    struct Case {
        const char* name;
        std::string builtIn;
        CleanCatalog::LoadError::Kind kind;
        std::string description;
    };
    const std::vector<Case> cases{
        {"no built-in text", "", CleanCatalog::LoadError::Kind::notBundled,
         "The cleanup catalog was not found in the app. Check that catalog.json is in 'Copy Bundle "
         "Resources' "
         "for the Novra target."},
        {"a built-in text that does not decode", R"({"version": 1})",
         CleanCatalog::LoadError::Kind::malformed,
         "The cleanup catalog is corrupted: document: the key \"rules\" is missing"},
    };
    // Present in both cases, so the test also shows that a broken bundled copy is not what gets
    // reported: the error describes the built-in text alone.
    writeFile(bundle_ / "catalog.json", "not JSON");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CleanCatalog::load(bundle_.path(), c.builtIn);
            ADD_FAILURE() << "loaded";
        } catch (const CleanCatalog::LoadError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // No language is applied and the string folder is empty, so the description for the
            // user equals the English one, and one expected text serves both checks.
            EXPECT_EQ(error.errorDescription(), c.description);
            EXPECT_STREQ(error.what(), c.description.c_str());
        }
    }
}

TEST_F(CleanCatalogTest, TitlesReasonsAndErrorsAreTranslatedOnLoad) {
    // The keys are the English texts themselves. The first two must match the title and reason of
    // the first built-in rule exactly, so rewording that rule means changing this table too.
    writeFile(strings_ / "de.lproj/Localizable.json",
              json{
                  {"App caches", "App-Caches"},
                  {"Caches that apps rebuild automatically when needed.",
                   "Caches, die Apps bei Bedarf neu erstellen."},
                  {"The cleanup catalog is corrupted: %@", "Der Bereinigungskatalog ist beschädigt: %@"},
              }
                  .dump());
    applyLanguageBundle(AppLanguage::de);

    // `decode` does not translate, so this stays English although German is already applied, and
    // serves as the baseline below.
    const CleanCatalog english = CleanCatalog::decode(builtInCleanCatalogDocument());
    // The built-in pass has to come first, because the file written in the second pass stays in
    // the folder and would be preferred.
    for (const bool bundled : {false, true}) {
        SCOPED_TRACE(bundled ? "bundled copy" : "built-in copy");
        if (bundled) writeFile(bundle_ / "catalog.json", std::string(builtInCleanCatalogDocument()));
        // With a bundled copy the built-in text is empty, so `load` would throw if it did not use
        // the file.
        const CleanCatalog translated =
            CleanCatalog::load(bundle_.path(), bundled ? "" : builtInCleanCatalogDocument());
        ASSERT_EQ(translated.rules.size(), english.rules.size());
        EXPECT_EQ(translated.rules[0].title, "App-Caches");
        EXPECT_EQ(translated.rules[0].reason, "Caches, die Apps bei Bedarf neu erstellen.");
        // Putting the two English texts back and comparing whole rules shows that translation
        // touched no other field.
        CleanRule firstBack = translated.rules[0];
        firstBack.title = english.rules[0].title;
        firstBack.reason = english.rules[0].reason;
        EXPECT_EQ(firstBack, english.rules[0]);  // nothing else changed
        for (std::size_t i = 1; i < english.rules.size(); ++i)
            EXPECT_EQ(translated.rules[i], english.rules[i]);
    }

    // The table entry for the format is looked up with its "%@" still in place and the message is
    // inserted afterwards, so the detail stays English inside the German sentence.
    const auto error = CleanCatalog::LoadError::malformed("rules[0]: expected an object");
    EXPECT_EQ(error.errorDescription(),
              "Der Bereinigungskatalog ist beschädigt: rules[0]: expected an object");
    EXPECT_STREQ(error.what(), "The cleanup catalog is corrupted: rules[0]: expected an object");
}

// Whether the rule path `rulePath` names `folder` or a folder above it, a "*" in one of its components
// standing for any run of characters there.
bool namesOrHolds(const std::string& rulePath, const std::string& folder) {
    // Splits at each slash and keeps empty parts: "~/a/b" gives "~", "a", "b", and "~/a/" gives
    // "~", "a" and an empty last part. The piece after the last slash is added after the loop, so
    // a path without a slash gives one part.
    const auto components = [](const std::string& path) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
            parts.push_back(path.substr(start, slash - start));
        parts.push_back(path.substr(start));
        return parts;
    };
    const std::vector<std::string> rule = components(rulePath);
    const std::vector<std::string> kept = components(folder);
    // A rule path with more parts than the folder lies deeper, so it can neither be that folder
    // nor hold it: "~/.mozilla/firefox/x" is no threat to "~/.mozilla".
    if (rule.size() > kept.size()) return false;
    for (std::size_t i = 0; i < rule.size(); ++i) {
        if (::fnmatch(rule[i].c_str(), kept[i].c_str(), 0) != 0) return false;
    }
    // All parts of the rule path matched. If it is the shorter one, it names a folder above: "~"
    // against "~/Documents" ends up here.
    return true;
}

TEST_F(CleanCatalogTest, BuiltInRulesNameOnlyTheHomesCachesAndLogs) {
    // The bundle folder is empty in this test, so the rules come from the built-in document.
    const CleanCatalog catalog = CleanCatalog::load(bundle_.path(), builtInCleanCatalogDocument());
    EXPECT_EQ(catalog.version, 1);
    ASSERT_FALSE(catalog.rules.empty());
    std::set<std::string> ids;
    // Where the user's own things live: no rule folder may be one of these or hold one.
    const std::vector<std::string> kept = {"~",
                                           "~/Documents",
                                           "~/Desktop",
                                           "~/Pictures",
                                           "~/.mozilla",
                                           "~/.mozilla/firefox",
                                           "~/.mozilla/firefox/Crash Reports",
                                           "~/.mozilla/firefox/ab12.default-release",
                                           "~/.thunderbird",
                                           "~/.thunderbird/ab12.default-release",
                                           "~/.java/deployment",
                                           "~/.wine/drive_c",
                                           "~/.ssh",
                                           "~/.gnupg",
                                           "~/.var/app",
                                           "~/snap",
                                           "$XDG_CONFIG_HOME",
                                           "$XDG_DATA_HOME",
                                           "$XDG_DATA_HOME/keyrings",
                                           "$XDG_CONFIG_HOME/google-chrome",
                                           "$XDG_CONFIG_HOME/google-chrome/Default",
                                           "$XDG_CONFIG_HOME/google-chrome/Crash Reports",
                                           "$XDG_CONFIG_HOME/Code/User",
                                           "$XDG_STATE_HOME"};
    // Below the settings home only an application's caches, logs and crash reports (the reports' own
    // folders, not the crash reporter's settings beside them).
    const std::set<std::string> settingsHomeFolders = {"Cache",
                                                       "CachedData",
                                                       "Code Cache",
                                                       "GPUCache",
                                                       "ShaderCache",
                                                       "GrShaderCache",
                                                       "logs",
                                                       "Crash Reports/completed",
                                                       "Crash Reports/pending",
                                                       "Crashpad/completed",
                                                       "Crashpad/pending"};
    // Returns the last `count` parts of a path by stepping back from slash to slash. For
    // "$XDG_CONFIG_HOME/Code/Crashpad/pending", a count of 1 gives "pending" and 2 gives
    // "Crashpad/pending". A path with fewer slashes than `count` comes back whole.
    const auto lastComponents = [](const std::string& path, int count) {
        std::size_t at = path.size();
        for (int i = 0; i < count && at != std::string::npos; ++i) at = path.rfind('/', at - 1);
        return at == std::string::npos ? path : path.substr(at + 1);
    };
    for (const CleanRule& rule : catalog.rules) {
        SCOPED_TRACE(rule.id);
        // `insert` reports false for an id already in the set, so a duplicate fails here.
        EXPECT_TRUE(ids.insert(rule.id).second);
        EXPECT_FALSE(rule.requiresAdmin);
        EXPECT_FALSE(rule.paths.empty());
        EXPECT_FALSE(rule.title.empty() || rule.reason.empty());
        EXPECT_TRUE(std::set<std::string>({"system", "browsers", "developer", "apps"}).contains(rule.group));
        // Name patterns narrow only the downloads rule, and the previous session's log out of the home.
        const bool namesExactFiles =
            rule.namePatterns && !rule.namePatterns->empty() &&
            std::none_of(rule.namePatterns->begin(), rule.namePatterns->end(),
                         [](const std::string& pattern) { return pattern.find('*') != std::string::npos; });
        // Works both ways: these two rules must have patterns, and a pattern on another rule fails
        // as well.
        EXPECT_EQ(rule.namePatterns.has_value(),
                  rule.id == "user.incomplete-downloads" || rule.id == "user.session-log");
        for (const std::string& path : rule.paths) {
            SCOPED_TRACE(path);
            // The home itself only for a rule that names the files it takes there.
            if (path == "~") {
                // An empty pattern list does not pass, since `namesExactFiles` asks for at least
                // one pattern and for none with a "*".
                EXPECT_TRUE(namesExactFiles);
                // "~" is in the `kept` list and lacks the "~/" prefix, so the checks below would
                // fail it.
                continue;
            }
            // The slash after the settings, data and state homes means a rule must name something
            // below them. The cache home has none, because a rule may name that folder itself.
            EXPECT_TRUE(path.starts_with("~/") || path.starts_with("$XDG_CACHE_HOME") ||
                        path.starts_with("$XDG_CONFIG_HOME/") || path.starts_with("$XDG_DATA_HOME/") ||
                        path.starts_with("$XDG_STATE_HOME/") || path == "$XDG_DOWNLOAD_DIR");
            EXPECT_EQ(path.find("Library"), std::string::npos);
            // A trailing slash would also get past the next check: "~/.ssh/" splits into three
            // parts, more than the two of "~/.ssh", so `namesOrHolds` would answer false.
            EXPECT_FALSE(path.ends_with('/'));
            for (const std::string& folder : kept) EXPECT_FALSE(namesOrHolds(path, folder)) << folder;
            if (path.starts_with("$XDG_CONFIG_HOME/") || path.starts_with("~/.var/app/com.")) {
                // Both lengths are tried because the list mixes single names such as "GPUCache"
                // with pairs such as "Crashpad/pending". A bare "pending" under some other folder
                // is not enough.
                EXPECT_TRUE(settingsHomeFolders.contains(lastComponents(path, 1)) ||
                            settingsHomeFolders.contains(lastComponents(path, 2)));
            }
        }
    }
    // The caches home is the caches rule's; the browsers' caches lie inside it.
    EXPECT_EQ(catalog.rules[0].id, "user.caches");
    // The position matters, because the translation test above takes the first rule to be this
    // one.
    EXPECT_EQ(catalog.rules[0].paths[0], "$XDG_CACHE_HOME");

    // The document writes every rule's keys in one order, an absent age as null or not at all.
    const nlohmann::ordered_json raw = nlohmann::ordered_json::parse(builtInCleanCatalogDocument());
    const std::vector<std::string> order = {"id",           "title",      "group",       "paths",
                                            "namePatterns", "minAgeDays", "rebuildable", "requiresAdmin",
                                            "risk",         "reason"};
    // ordered_json yields the keys as the document writes them. Each is searched for after the
    // place of the one before, so a left-out optional key is simply skipped over, while "id"
    // written after "title" is not found.
    for (const nlohmann::ordered_json& rule : raw["rules"]) {
        std::size_t next = 0;
        for (const auto& [key, value] : rule.items()) {
            const auto at = std::find(order.begin() + static_cast<std::ptrdiff_t>(next), order.end(), key);
            EXPECT_NE(at, order.end()) << rule["id"] << ": " << key;
            next = static_cast<std::size_t>(at - order.begin()) + 1;
        }
    }
    const std::string_view text = builtInCleanCatalogDocument();
    // Compares raw text, so the indentation, the line breaks and the order of the patterns count
    // here, not just the values.
    EXPECT_NE(
        text.find(
            "\n    {\n      \"id\": \"user.incomplete-downloads\",\n      \"title\": \"Incomplete "
            "downloads\",\n      \"group\": \"system\",\n      \"paths\": [\n        \"$XDG_DOWNLOAD_DIR\"\n"
            "      ],\n      \"namePatterns\": [\n        \"*.download\",\n        \"*.crdownload\",\n"
            "        \"*.part\",\n        \"*.partial\",\n        \"*.opdownload\"\n      ],\n"
            "      \"minAgeDays\": 7,\n      \"rebuildable\": false,\n      \"requiresAdmin\": false,\n"
            "      \"risk\": \"moderate\",\n"),
        std::string_view::npos);
}

TEST_F(CleanCatalogTest, EncodesTheDocumentFormat) {
    // Leaves both optionals unset and `requiresAdmin` at its default, which the expected text
    // below shows as false.
    CleanRule plain;
    plain.id = "a.b";
    plain.title = "T";
    plain.group = "apps";
    plain.paths = {"~/x"};
    plain.rebuildable = true;
    plain.risk = RiskLevel::high;
    plain.reason = "R";
    // Differs from `plain` in its id and in having both optionals. The age is set before the
    // patterns, yet the patterns come first in the output, because `encode` fixes the order.
    CleanRule filtered = plain;
    filtered.id = "c.d";
    filtered.minAgeDays = 7;
    filtered.namePatterns = std::vector<std::string>{"*.part"};
    const CleanCatalog catalog{3, {plain, filtered}};

    // An exact comparison: two-space indentation, no line break at the end, and no keys for the
    // optionals that `plain` leaves unset.
    EXPECT_EQ(catalog.encode(), R"({
  "version": 3,
  "rules": [
    {
      "id": "a.b",
      "title": "T",
      "group": "apps",
      "paths": [
        "~/x"
      ],
      "rebuildable": true,
      "requiresAdmin": false,
      "risk": "high",
      "reason": "R"
    },
    {
      "id": "c.d",
      "title": "T",
      "group": "apps",
      "paths": [
        "~/x"
      ],
      "namePatterns": [
        "*.part"
      ],
      "minAgeDays": 7,
      "rebuildable": true,
      "requiresAdmin": false,
      "risk": "high",
      "reason": "R"
    }
  ]
})");
    EXPECT_EQ(CleanCatalog::decode(catalog.encode()), catalog);
    const CleanCatalog builtIn = CleanCatalog::decode(builtInCleanCatalogDocument());
    // Compares the decoded values, not the text, since the built-in document may write an absent
    // age as null where `encode` leaves the key out.
    EXPECT_EQ(CleanCatalog::decode(builtIn.encode()), builtIn);
}

TEST_F(CleanCatalogTest, RulesCompareAndHashByEveryField) {
    const CleanRule rule = CleanCatalog::decode(documentWith(validRule()).dump()).rules[0];
    // One change for each field that `decodeRule` fills. Two of them probe the optionals: the age
    // goes from 1 to none, and the patterns go from none to an empty list, which must count as
    // different.
    const std::vector<std::function<void(CleanRule&)>> changes{
        [](CleanRule& r) { r.id += "x"; },
        [](CleanRule& r) { r.title += "x"; },
        [](CleanRule& r) { r.group += "x"; },
        [](CleanRule& r) { r.paths.push_back("~/y"); },
        [](CleanRule& r) { r.minAgeDays.reset(); },
        [](CleanRule& r) { r.namePatterns = std::vector<std::string>{}; },
        [](CleanRule& r) { r.rebuildable = !r.rebuildable; },
        [](CleanRule& r) { r.requiresAdmin = !r.requiresAdmin; },
        [](CleanRule& r) { r.risk = RiskLevel::moderate; },
        [](CleanRule& r) { r.reason += "x"; },
    };
    const std::hash<CleanRule> hash;
    CleanRule same = rule;
    EXPECT_EQ(same, rule);
    // Equal rules must hash alike, or unordered containers would fail to find them.
    EXPECT_EQ(hash(same), hash(rule));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Starts from the untouched rule each time, so exactly one field differs. The number in
        // the failure message is the position in `changes`, counted from 0: "field 4" is the age.
        CleanRule changed = rule;
        changes[i](changed);
        EXPECT_NE(changed, rule) << "field " << i;
        // Stricter than a hash has to be, since unequal values may collide in general. For these
        // inputs, a match would suggest that a field is left out of the hash.
        EXPECT_NE(hash(changed), hash(rule)) << "field " << i;
    }
}

}  // namespace
}  // namespace novra
