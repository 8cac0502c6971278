/*
 * Exercises the catalog of AI tool data from three sides. Small catalogs built in code go through
 * validate() to pin which rule is reported first and with what text. JSON documents go through
 * decode() to separate text that cannot be read from text that reads but breaks a rule. The
 * bundled catalog is then loaded, one sample path is derived from each of its items, and that path
 * is put to the safety policy, so catalog and policy cannot drift apart unnoticed. The helpers
 * turn a thrown LoadError into an optional value, which lets the case tables compare errors
 * directly.
 */
#include "app/core/ai_catalog/ai_data_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/core/safety/ai_data_protection.h"
#include "app/core/safety/path_policy.h"
#include "platform/fs/path_rules.h"
#include "tests/support/temp_dir.h"

namespace novra {

// Failure messages show the error's case and text.
void PrintTo(const AIDataCatalog::LoadError& error, std::ostream* out) {
    // Picked by the numeric value of kind(), so the order here has to follow the enumerators of
    // LoadError::Kind, and a new kind needs its own entry or the index runs past the array.
    static constexpr const char* kinds[] = {"malformed", "invalid", "notBundled"};
    *out << kinds[static_cast<int>(error.kind())] << "(\"" << error.message() << "\")";
}

namespace {

using LoadError = AIDataCatalog::LoadError;

// Fills in a fixed title and the cache category so that a case states only what it tests. The
// nullopt after the path is `children`, which the validation cases never set.
AIDataItemSpec item(std::string id, std::string path, std::optional<std::string> match = std::nullopt,
                    std::optional<std::int64_t> depth = std::nullopt) {
    return AIDataItemSpec{std::move(id),    "Title", AIDataCategory::cache, std::move(path), std::nullopt,
                          std::move(match), depth};
}

// The nullopt stands for absent applicationIDs and the empty string after it is the source.
AIToolSpec tool(std::string id, std::vector<AIDataItemSpec> items) {
    return AIToolSpec{std::move(id), "Tool", "terminal", std::nullopt, "", std::move(items)};
}

// The error validate() throws, or none.
std::optional<LoadError> validationError(const AIDataCatalog& catalog) {
    // Only LoadError is caught. Another exception type leaves the helper and fails the running
    // test instead of passing as "valid".
    try {
        catalog.validate();
    } catch (const LoadError& error) {
        return error;
    }
    return std::nullopt;
}

// The error decode() throws, or none; the decoded catalog itself is dropped. Since decode() also
// applies the validation rules, the result can be of the invalid kind as well as malformed.
std::optional<LoadError> decodeError(std::string_view document) {
    try {
        AIDataCatalog::decode(document);
    } catch (const LoadError& error) {
        return error;
    }
    return std::nullopt;
}

// Several cases break more than one rule on purpose, because the order of the checks is part of
// what is tested. For example "x/../y" with depth 9 and no match has a bad start, a parent
// component and a bad depth, yet only the bad start may be reported.
TEST(AIDataCatalogTest, ValidationNamesTheFirstBrokenRule) {
    struct Case {
        const char* name;
        std::vector<AIToolSpec> tools;
        std::optional<std::string> expected;  // the invalid() message, none when valid
    };
    // The last cases fix the order across tools. A second tool "t" is reported as a duplicate
    // before its own bad path "~/" is looked at, but a bad path in the first tool comes before the
    // duplicate that follows it. Item ids need to be unique only within one tool, so t.a and u.a
    // may coexist.
    const std::vector<Case> cases = {
        {"plain home path", {tool("t", {item("a", "~/.cache")})}, std::nullopt},
        {"tilde and slash alone",
         {tool("t", {item("a", "~/")})},
         "path must start with ~/ or a base folder: ~/"},
        {"absolute path",
         {tool("t", {item("a", "/etc/x")})},
         "path must start with ~/ or a base folder: /etc/x"},
        {"tilde without slash",
         {tool("t", {item("a", "~x")})},
         "path must start with ~/ or a base folder: ~x"},
        {"below a base folder", {tool("t", {item("a", "$XDG_CACHE_HOME/hf")})}, std::nullopt},
        {"base folder alone",
         {tool("t", {item("a", "$XDG_CONFIG_HOME/")})},
         "path must start with ~/ or a base folder: $XDG_CONFIG_HOME/"},
        {"longer variable name",
         {tool("t", {item("a", "$XDG_DATA_HOMES/x")})},
         "path must start with ~/ or a base folder: $XDG_DATA_HOMES/x"},
        {"other variable",
         {tool("t", {item("a", "$HOME/x")})},
         "path must start with ~/ or a base folder: $HOME/x"},
        {"parent below a base folder",
         {tool("t", {item("a", "$XDG_STATE_HOME/a/../b")})},
         "traversal in $XDG_STATE_HOME/a/../b"},
        {"parent component", {tool("t", {item("a", "~/a/../b")})}, "traversal in ~/a/../b"},
        {"current component", {tool("t", {item("a", "~/./x")})}, "traversal in ~/./x"},
        {"trailing parent", {tool("t", {item("a", "~/a/..")})}, "traversal in ~/a/.."},
        {"dots inside a name", {tool("t", {item("a", "~/a..b")})}, std::nullopt},
        {"depth without match",
         {tool("t", {item("a", "~/x", std::nullopt, 2)})},
         "depth without match in t.a"},
        {"depth with match", {tool("t", {item("a", "~/x", "*.log", 2)})}, std::nullopt},
        {"match without depth", {tool("t", {item("a", "~/x", "*.log")})}, std::nullopt},
        {"depth 4", {tool("t", {item("a", "~/x", "*", 4)})}, std::nullopt},
        {"depth 0", {tool("t", {item("a", "~/x", "*", 0)})}, "depth out of range in t.a"},
        {"depth 5", {tool("t", {item("a", "~/x", "*", 5)})}, "depth out of range in t.a"},
        {"duplicate item", {tool("t", {item("a", "~/x"), item("a", "~/y")})}, "duplicate item t.a"},
        {"same item in two tools",
         {tool("t", {item("a", "~/x")}), tool("u", {item("a", "~/x")})},
         std::nullopt},
        {"duplicate tool before its items",
         {tool("t", {item("a", "~/x")}), tool("t", {item("a", "~/")})},
         "duplicate tool t"},
        {"path before traversal and depth",
         {tool("t", {item("a", "x/../y", std::nullopt, 9)})},
         "path must start with ~/ or a base folder: x/../y"},
        {"first tool first", {tool("t", {item("a", "~/./x")}), tool("t", {})}, "traversal in ~/./x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = validationError(AIDataCatalog{1, c.tools});
        if (c.expected) {
            // An empty optional never equals an error, so a catalog that wrongly passes validation
            // fails here too.
            EXPECT_EQ(error, LoadError::invalid(*c.expected));
        } else {
            // The streamed text is evaluated only when the check fails, and then `error` holds a
            // value, so the dereference never meets an empty optional.
            EXPECT_EQ(error, std::nullopt) << error->message();
        }
    }
}

// Covers the three states of an optional key: present, written as null, and left out. Item "c" has
// nulls and item "d" has no optional keys, and both must come out with the fields unset.
TEST(AIDataCatalogTest, DecodesOptionalKeysAndIgnoresUnknownOnes) {
    // Unknown keys appear both at the top ("comment") and inside an item ("extra"), so ignoring
    // them is checked at both levels.
    const auto catalog = AIDataCatalog::decode(R"({
        "version": 3, "comment": "ignored",
        "tools": [
          {"id": "t", "name": "Tool", "symbol": "terminal", "source": "s", "applicationIDs": ["com.example.t"],
           "items": [
             {"id": "a", "title": "Logs", "category": "cache", "path": "~/.t/logs", "children": true},
             {"id": "b", "title": "Chats", "category": "history", "path": "~/.t/chats", "match": "*.json",
              "depth": 2, "extra": 1},
             {"id": "c", "title": "Models", "category": "models", "path": "~/.t/models", "children": null,
              "match": null, "depth": null},
             {"id": "d", "title": "Keys", "category": "protected", "path": "~/.t/keys"}]},
          {"id": "u", "name": "Other", "symbol": "cube", "source": "", "applicationIDs": null, "items": []}]})");

    // The fields are given by position, so reordering the members of either struct changes what
    // this means. The document's "protected" corresponds to AIDataCategory::protectedData.
    const AIDataCatalog expected{
        3,
        {AIToolSpec{"t",
                    "Tool",
                    "terminal",
                    std::vector<std::string>{"com.example.t"},
                    "s",
                    {AIDataItemSpec{"a", "Logs", AIDataCategory::cache, "~/.t/logs", true, {}, {}},
                     AIDataItemSpec{"b", "Chats", AIDataCategory::history, "~/.t/chats", {}, "*.json", 2},
                     AIDataItemSpec{"c", "Models", AIDataCategory::models, "~/.t/models", {}, {}, {}},
                     AIDataItemSpec{"d", "Keys", AIDataCategory::protectedData, "~/.t/keys", {}, {}, {}}}},
         AIToolSpec{"u", "Other", "cube", std::nullopt, "", {}}}};
    EXPECT_EQ(catalog, expected);
    // Compares the catalogs and not the texts: encoding drops the unknown keys, so the written
    // document differs from the one read.
    EXPECT_EQ(AIDataCatalog::decode(catalog.encode()), catalog);
    // Optional keys are written only when present.
    const std::string encoded = AIDataCatalog{1, {expected.tools[1]}}.encode();
    // Tool "u" had the key as null in the document. Writing that null back would decode to the
    // same catalog and pass the comparison above, so the absence of the key needs its own check.
    EXPECT_EQ(encoded.find("applicationIDs"), std::string::npos) << encoded;
}

TEST(AIDataCatalogTest, DocumentsThatDoNotDecodeAreMalformedAndSayWhere) {
    // Leaves the items array, the tool, the tools array and the document open; withItem() closes
    // them in that order with "]}]}". A case then holds just the item that is wrong, and its place
    // is always tools[0].items[0].
    const std::string itemStart =
        R"({"version": 1, "tools": [{"id": "t", "name": "T", "symbol": "s", "source": "",
                                      "items": [)";
    const auto withItem = [&](const std::string& itemJson) { return itemStart + itemJson + "]}]}"; };
    struct Case {
        const char* name;
        std::string document;
        std::string place;  // what the message must name
    };
    // Keys and category names are case-sensitive, so "Path" counts as missing and "Cache" as
    // unknown. In the last case the byte 0xFF can never occur in UTF-8; it sits under an unknown
    // key, which shows that ignored values must still be well-formed text.
    const std::vector<Case> cases = {
        {"not JSON", "{\"version\": 1,", "parse error"},
        {"not an object", "[]", "document: expected an object"},
        {"missing version", R"({"tools": []})", "missing key \"version\""},
        {"tools not an array", R"({"version": 1, "tools": {}})", "tools: expected an array"},
        {"unknown category", withItem(R"({"id": "a", "title": "A", "category": "caches", "path": "~/a"})"),
         "tools[0].items[0].category: unknown category \"caches\""},
        {"category in other case",
         withItem(R"({"id": "a", "title": "A", "category": "Cache", "path": "~/a"})"),
         "unknown category \"Cache\""},
        {"missing path", withItem(R"({"id": "a", "title": "A", "category": "cache"})"),
         "tools[0].items[0]: missing key \"path\""},
        {"key in other case", withItem(R"({"id": "a", "title": "A", "category": "cache", "Path": "~/a"})"),
         "missing key \"path\""},
        {"children not a boolean",
         withItem(R"({"id": "a", "title": "A", "category": "cache", "path": "~/a", "children": "yes"})"),
         "tools[0].items[0].children: expected a boolean"},
        {"fractional depth",
         withItem(
             R"({"id": "a", "title": "A", "category": "cache", "path": "~/a", "match": "*", "depth": 1.5})"),
         "tools[0].items[0].depth: expected an integer"},
        {"bundle identifier not a string",
         R"({"version": 1, "tools": [{"id": "t", "name": "T", "symbol": "s", "source": "", "applicationIDs": [7],
             "items": []}]})",
         "tools[0].applicationIDs[0]: expected a string"},
        {"ill-formed text", std::string("{\"version\": 1, \"tools\": [], \"x\": \"\xff\"}"), "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = decodeError(c.document);
        // Fatal because the next lines read the error. It ends the whole test, so the cases after
        // a document that wrongly decodes are not run.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), LoadError::Kind::malformed);
        // A substring search, so each case fixes the place and the reason but leaves the wording
        // around them free.
        EXPECT_NE(error->message().find(c.place), std::string::npos) << error->message();
    }
    // A rule broken in a document that decodes is invalid, not malformed.
    EXPECT_EQ(decodeError(withItem(R"({"id": "a", "title": "A", "category": "cache", "path": "~/"})")),
              LoadError::invalid("path must start with ~/ or a base folder: ~/"));
}

TEST(AIDataCatalogTest, AMissingOrUnreadableDocumentIsNotBundled) {
    test::TempDir empty;
    test::TempDir withFolder;
    // A folder under the document's name makes the path exist without being readable as a file,
    // which is a different failure from the empty folder's missing entry. Both must give the same
    // error.
    std::filesystem::create_directory(withFolder / std::string(AIDataCatalog::kResourceName));
    for (const std::string& folder : {empty.path(), withFolder.path()}) {
        SCOPED_TRACE(folder);
        try {
            AIDataCatalog::loadBundled(folder);
            // Reached only when loadBundled() returns normally. The failure is not fatal, so the
            // other folder is still tried.
            ADD_FAILURE() << "loaded a catalog";
        } catch (const LoadError& error) {
            EXPECT_EQ(error, LoadError::notBundled());
        }
    }
}

// A path below `home` that the item could give as a target, its base folder at its default place: the root
// itself for a plain location, an entry of it for `children`, and a name made from the pattern `depth`
// levels down for `match`.
std::string sampleTarget(const AIDataItemSpec& item, const std::string& home) {
    // Drops the tilde and keeps the slash: "~/.cache" below "/home/tester" becomes
    // "/home/tester/.cache".
    std::string target = home + item.path.substr(1);
    // A path that starts with a base folder variable has no tilde, so the value built above is
    // replaced as a whole.
    if (const auto base = aiDataBaseFolderOf(item.path))
        target = home + "/" + std::string(baseFolderDefault(*base)) +
                 item.path.substr(baseFolderVariable(*base).size() + 1);
    // A pattern takes precedence over `children`, which is not looked at when both are set.
    if (item.match) {
        // Counting starts at 1 because a match directly in the root is depth 1: an unset depth or
        // 1 adds no folder, and depth 3 adds "/level/level".
        for (std::int64_t level = 1; level < item.depth.value_or(1); ++level) target += "/level";
        std::string name = *item.match;
        std::replace(name.begin(), name.end(), '?', 's');
        // Ends because the inserted text holds no star. "*.log" becomes "sample.log", and each "?"
        // has already become one "s".
        for (std::size_t star; (star = name.find('*')) != std::string::npos;) name.replace(star, 1, "sample");
        target += "/" + name;
    } else if (item.children.value_or(false)) {
        target += "/entry";
    }
    return target;
}

// Works in both directions: items listed as protected must be refused by the protection rules, and
// the others must pass them and the path policy.
TEST(ShippedAIDataCatalogTest, DecodesValidatesAndOffersNothingTheSafetyPolicyProtects) {
    const AIDataCatalog catalog = AIDataCatalog::loadBundled();
    // Without this an empty catalog would skip the loop and leave the per-item checks untested.
    ASSERT_FALSE(catalog.tools.empty());

    const std::string home = "/home/tester";
    const PathPolicy policy{{}, home, {}};
    std::set<AIDataCategory> categories;
    for (const AIToolSpec& tool : catalog.tools) {
        EXPECT_FALSE(tool.items.empty()) << tool.id;
        for (const AIDataItemSpec& item : tool.items) {
            SCOPED_TRACE(tool.id + "." + item.id + " " + item.path);
            categories.insert(item.category);
            const std::string target = sampleTarget(item, home);
            // sampleTarget() replaces only "*" and "?". A bracket set would stay in the name as
            // literal text, and the checks below would then judge a path the pattern does not
            // stand for.
            ASSERT_EQ(target.find_first_of("[]"), std::string::npos);
            // Either ground is enough, the place of the target or its file name alone.
            const bool protectedByPolicy =
                AIDataProtection::isProtected(target, home, false).has_value() ||
                AIDataProtection::isProtectedFileName(fs::lastPathComponent(target));
            EXPECT_FALSE(isMediaLibraryPath(target, home));
            if (item.category == AIDataCategory::protectedData) {
                EXPECT_TRUE(protectedByPolicy) << "listed as protected but the policy would let it go";
            } else {
                EXPECT_FALSE(protectedByPolicy);
                EXPECT_EQ(policy.validate(target), std::nullopt);
            }
        }
    }
    // The set keeps distinct categories, so a category that no shipped item uses makes the sizes
    // differ.
    EXPECT_EQ(categories.size(), kAllAIDataCategories.size());
}

}  // namespace
}  // namespace novra
