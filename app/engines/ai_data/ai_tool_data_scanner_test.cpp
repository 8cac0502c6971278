/*
 * Builds small folder trees in temporary directories, scans them as if they were a user's home and
 * compares the outcome with what was put there. The helpers make catalog items and read expected
 * sizes from the disk, so a test reads as a tree, a catalog and the entries that must come out.
 * Target expansion is tested alone first; the other tests go through the whole scan, which adds
 * the policy, base folders, sizes, unreadable folders and the stop. Expected lists rely on targets
 * sorted by path and on entries kept in catalog order.
 */
#include "app/engines/ai_data/ai_tool_data_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fs/entry_info.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {

// Failure messages show every field.
void PrintTo(const AIDataEntry& entry, std::ostream* out) {
    *out << "{" << entry.id << ", " << entry.toolID << ", \"" << entry.title << "\", "
         << rawValue(entry.category) << ", " << entry.displayPath << ", [";
    for (const auto& target : entry.targets) *out << target << " ";
    *out << "], ";
    // Keeps a missing size apart from a measured size of 0 in the message.
    if (entry.sizeInBytes) {
        *out << *entry.sizeInBytes;
    } else {
        *out << "no size";
    }
    *out << "}";
}

namespace {

using Paths = std::vector<std::string>;

// Options left out stay unset rather than false or 0, so the scanner's own defaults apply, such as
// a depth of 1 for a pattern.
AIDataItemSpec item(std::string id, AIDataCategory category, std::string path,
                    std::optional<bool> children = {}, std::optional<std::string> match = {},
                    std::optional<std::int64_t> depth = {}) {
    // Has to be built before the next statement moves `id` away; "logs" becomes "Title of logs",
    // which the expected entries put together the same way.
    std::string title = "Title of " + id;
    return {std::move(id), std::move(title), category, std::move(path), children, std::move(match), depth};
}

AIToolSpec tool(std::string id, std::vector<AIDataItemSpec> items) {
    return {std::move(id), "Tool", "terminal", std::nullopt, "", std::move(items)};
}

// Asks the file system instead of using the length a file was made with: 5000 bytes take up 8192
// on a disk with 4096-byte blocks, and the scan reports allocated sizes. The file must exist and
// be open to examination, since the value is taken without looking at `error`.
std::int64_t allocatedSize(const std::string& path) {
    std::error_code error;
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// One tree serves all the cases. "root/z" leads to a folder holding "d.log", so an expansion that
// followed links would list "z/d.log" among the depth 2 matches, and "linked-root" shows that a
// link is not accepted as the root either.
TEST(ExpandAIItemTargetsTest, SelectsTheTargetsOfEachKindOfItem) {
    test::TempDir dir;
    test::TempDir outside;
    test::FixtureTree tree(dir.path());
    test::FixtureTree(outside.path()).file("d.log");
    const std::string root = tree.folder("root");
    tree.file("root/.DS_Store");
    tree.file("root/a.bin");
    tree.file("root/z.log");
    tree.file("root/.hidden");
    tree.file("root/x/a.LOG");
    tree.file("root/y/b.log");
    tree.file("root/y/b.txt");
    tree.symlink("root/z", outside.path());
    tree.symlink("linked-root", root);
    const std::string file = tree.file("plain.bin");
    const auto at = [&](const std::string& relative) { return root + "/" + relative; };

    // The scanned place is `root`; the "~/x" in the items is only a filler, as expansion works
    // from the root it is handed.
    struct Case {
        const char* name;
        AIDataItemSpec item;
        std::string root;
        Paths expected;
    };
    const AIDataCategory cache = AIDataCategory::cache;
    // With "*.log" at depth 2, the first level offers the folders "x" and "y" for listing; "z" is
    // a link and "z.log" a file, so neither is entered, and "z.log" itself lies one level too high
    // to be a target. "x/a.LOG" matches because name and pattern are both lower-cased. In the
    // children case ".DS_Store" drops out and ".hidden" sorts first, since "." comes before the
    // letters.
    const std::vector<Case> cases = {
        {"children",
         item("i", cache, "~/x", true),
         root,
         {at(".hidden"), at("a.bin"), at("x"), at("y"), at("z"), at("z.log")}},
        {"match at depth 2, any case, not through a link",
         item("i", cache, "~/x", {}, "*.log", 2),
         root,
         {at("x/a.LOG"), at("y/b.log")}},
        {"match at depth 1 by default", item("i", cache, "~/x", {}, "*.LOG"), root, {at("z.log")}},
        {"leading dot is not special", item("i", cache, "~/x", {}, "*hidden"), root, {at(".hidden")}},
        {"every entry on the way down",
         item("i", cache, "~/x", {}, "*", 2),
         root,
         {at("x/a.LOG"), at("y/b.log"), at("y/b.txt")}},
        {"match wins over children", item("i", cache, "~/x", true, "a.*"), root, {at("a.bin")}},
        {"children of a link", item("i", cache, "~/x", true), dir / "linked-root", {}},
        {"match below a link", item("i", cache, "~/x", {}, "*"), dir / "linked-root", {}},
        {"children of a file", item("i", cache, "~/x", true), file, {}},
        {"children of nothing", item("i", cache, "~/x", true), dir / "missing", {}},
        {"plain location", item("i", cache, "~/x"), dir / "missing", {dir / "missing"}},
        {"children false is plain", item("i", cache, "~/x", false), root, {root}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into the failure message, which would otherwise point at the same
        // line for all of them.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expandAIItemTargets(c.item, c.root), c.expected);
    }
}

// Runs one catalog over a home that holds a location for each outcome: absent, refused as a whole,
// refused in part, empty, a media library, a link and nested matches. The complete entries are
// compared, identities included.
TEST(ScanAIToolDataTest, ReportsEachLocationAsFoundAndRefusesProtectedData) {
    test::TempDir dir;
    test::TempDir outside;
    test::FixtureTree tree(dir.path());
    const std::string home = dir.path();
    const test::FileOptions some{.size = 5000};
    tree.file(".t/keys/key.pem", some);
    tree.file(".t/logs/.DS_Store", some);
    const std::string a = tree.file(".t/logs/a.bin", some);
    const std::string z = tree.file(".t/logs/z.log", {.size = 9000});
    const std::string sub = tree.folder(".t/logs/sub");
    const std::string inner = tree.file(".t/logs/sub/inner.bin", {.size = 20000});
    tree.folder(".t/empty");
    // Both files in "secrets" are refused, which turns the location into a protected entry
    // although the catalog calls it history. In "mixed" only the credentials are refused, so the
    // location keeps its category and lists the notes alone.
    tree.file(".t/secrets/auth.json", some);
    tree.file(".t/secrets/api_token.txt", some);
    const std::string notes = tree.file(".t/mixed/notes.txt", some);
    tree.file(".t/mixed/credentials.json", some);
    tree.file(".claude/settings.json", some);
    const std::string history = tree.file(".t/history.jsonl", {.size = 7000});
    tree.file(".t/Old.photoslibrary/photo.jpg", some);
    // Much larger than the other files, so that a link counted by what it leads to would show
    // clearly in the size.
    test::FixtureTree(outside.path()).file("big.bin", {.size = 200000});
    const std::string link = tree.symlink(".t/links/to-big", outside.path());
    // Of the three chat files only "p1/one.json" lies exactly two levels below "chats": "top.json"
    // is one level down and "memory/notes.json" three, while the folder "memory" itself does not
    // match "*.json".
    const std::string chat = tree.file(".u/chats/p1/one.json", some);
    tree.file(".u/chats/p1/memory/notes.json", some);
    tree.file(".u/chats/top.json", some);

    const auto cache = AIDataCategory::cache;
    // Of the eleven items of "t", seven give entries. "missing" and "missing-keys" are not there
    // (a protected location must exist to be reported), "empty" has no children and "media" is a
    // photo library. "absent" has no entry at all and so must not appear among the results.
    const std::vector<AIToolSpec> tools = {
        tool("t", {item("missing", cache, "~/.t/missing"),
                   item("missing-keys", AIDataCategory::protectedData, "~/.t/nokeys"),
                   item("keys", AIDataCategory::protectedData, "~/.t/keys"),
                   item("logs", cache, "~/.t/logs", true), item("empty", cache, "~/.t/empty", true),
                   item("secrets", AIDataCategory::history, "~/.t/secrets", true),
                   item("mixed", AIDataCategory::history, "~/.t/mixed", true),
                   item("settings", cache, "~/.claude/settings.json"),
                   item("history", AIDataCategory::history, "~/.t/history.jsonl"),
                   item("media", cache, "~/.t/Old.photoslibrary"), item("links", cache, "~/.t/links", true)}),
        tool("absent", {item("gone", AIDataCategory::models, "~/.absent")}),
        tool("u", {item("chats", AIDataCategory::history, "~/.u/chats", {}, "*.json", 2)}),
    };
    // Built for the same home as the scan, so that places like "~/.claude/settings.json" are
    // recognised inside the temporary folder.
    const PathPolicy policy{{}, home, {}};
    const AIToolDataScan scan = scanAIToolData(tools, home, policy).value;
    const auto& results = scan.tools;
    EXPECT_TRUE(scan.unreadableFolders.empty());

    // Each target with what stood at its path when the scan examined it: the link as itself.
    const auto entry = [](std::string id, AIDataCategory category, std::string path, Paths targets,
                          std::optional<std::int64_t> size) {
        // Splits "t.logs" at its first dot into the tool "t" and the item "logs". Both parts are
        // copied out here because `id` is moved into the entry below.
        const std::string tool = id.substr(0, id.find('.'));
        const std::string title = "Title of " + id.substr(id.find('.') + 1);
        // Read after the tree is complete and left unchanged, so they equal what the scan saw.
        // Protected entries have no targets and therefore no identities.
        std::vector<std::optional<fs::EntryIdentity>> identities;
        for (const std::string& target : targets) identities.push_back(fs::entryIdentity(target));
        return AIDataEntry{
            std::move(id),        tool, title, category, std::move(path), std::move(targets), size,
            std::move(identities)};
    };
    const auto protectedData = AIDataCategory::protectedData;
    // The size of "logs" counts "sub" by the file inside it: the folder's own blocks add nothing.
    // ".DS_Store" is neither a target nor part of the sum.
    const std::vector<AIDataEntry> expectedT = {
        entry("t.keys", protectedData, "~/.t/keys", {}, std::nullopt),
        entry("t.logs", cache, "~/.t/logs", {a, sub, z},
              allocatedSize(a) + allocatedSize(inner) + allocatedSize(z)),
        entry("t.secrets", protectedData, "~/.t/secrets", {}, std::nullopt),
        entry("t.mixed", AIDataCategory::history, "~/.t/mixed", {notes}, allocatedSize(notes)),
        entry("t.settings", protectedData, "~/.claude/settings.json", {}, std::nullopt),
        entry("t.history", AIDataCategory::history, "~/.t/history.jsonl", {history}, allocatedSize(history)),
        // A link counts as itself: removing it frees nothing of what it leads to.
        entry("t.links", cache, "~/.t/links", {link}, allocatedSize(link)),
    };
    const std::vector<AIDataEntry> expectedU = {
        entry("u.chats", AIDataCategory::history, "~/.u/chats", {chat}, allocatedSize(chat)),
    };
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].tool, tools[0]);
    // Stops the test on a wrong count, since the loop below indexes both lists; comparing one by
    // one then names the entry that differs.
    ASSERT_EQ(results[0].entries.size(), expectedT.size());
    for (std::size_t i = 0; i < expectedT.size(); ++i) EXPECT_EQ(results[0].entries[i], expectedT[i]) << i;
    EXPECT_EQ(results[1].id(), "u");
    EXPECT_EQ(results[1].entries, expectedU);
}

// Gives the scan its own lookup, so the result does not depend on the environment. Stale files at
// the default places show that a moved base folder replaces its default and is not read in
// addition to it.
TEST(ScanAIToolDataTest, ReadsEachBaseFolderWhereItLiesAndProtectsWhatIsKeptThereAsAtItsDefaultPlace) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string home = tree.folder("home");
    // The cache lies outside the home, the configuration in another folder of it, the data nowhere (its
    // variable named nothing usable), the state at its default place.
    const std::string cache = tree.folder("elsewhere/cache");
    const std::string config = tree.folder("home/cfg");
    tree.file("elsewhere/cache/hf/hub/models--a/blob");
    // Must be reported as protected even though the cache lies outside the home.
    tree.file("elsewhere/cache/hf/token");
    tree.file("home/.cache/hf/hub/models--stale/blob");  // the default place is not read instead
    // The policy is asked about "~/.config/github-copilot/hosts.json", not about the path below
    // "~/cfg". That is why this file and "apps.json" are held back and only "versions.json"
    // remains a target.
    tree.file("home/cfg/github-copilot/hosts.json");
    tree.file("home/cfg/github-copilot/apps.json");
    const std::string versions = tree.file("home/cfg/github-copilot/versions.json");
    tree.file("home/.config/github-copilot/versions.json");
    // Exists at the default place, yet must not be found: the lookup answers none for the data
    // folder, which means nothing is read from it.
    tree.file("home/.local/share/oc/storage/s1");
    const std::string log = tree.file("home/.local/state/oc/log/today.log");
    // Holds references to the test's paths, so it may only be used while they live. The last
    // return answers for the state folder.
    const auto lookup = [&](BaseFolder base) -> std::optional<std::string> {
        if (base == BaseFolder::cache) return cache;
        if (base == BaseFolder::config) return config;
        if (base == BaseFolder::data) return std::nullopt;
        return home + "/.local/state";
    };

    const auto cacheKind = AIDataCategory::cache;
    const auto protectedData = AIDataCategory::protectedData;
    struct Case {
        AIDataItemSpec item;
        std::optional<AIDataCategory> category;  // none: no entry
        std::string displayPath;
        Paths targets;
    };
    // The display path tells the two kinds of places apart: below the home it is shortened to
    // "~/cfg/…", outside it the full path is shown.
    const std::vector<Case> cases = {
        {item("models", AIDataCategory::models, "$XDG_CACHE_HOME/hf/hub", {}, "models--*"),
         AIDataCategory::models,
         cache + "/hf/hub",
         {dir / "elsewhere/cache/hf/hub/models--a"}},
        {item("token", protectedData, "$XDG_CACHE_HOME/hf/token"), protectedData, cache + "/hf/token", {}},
        // Credentials are kept back by where they would be at the default place.
        {item("copilot", cacheKind, "$XDG_CONFIG_HOME/github-copilot", true),
         cacheKind,
         "~/cfg/github-copilot",
         {versions}},
        {item("hosts", cacheKind, "$XDG_CONFIG_HOME/github-copilot/hosts.json"),
         protectedData,
         "~/cfg/github-copilot/hosts.json",
         {}},
        {item("storage", AIDataCategory::history, "$XDG_DATA_HOME/oc/storage", true), std::nullopt, "", {}},
        {item("log", cacheKind, "$XDG_STATE_HOME/oc/log", true), cacheKind, "~/.local/state/oc/log", {log}},
    };
    // All items go into one tool and one scan, so the entries are looked up by id afterwards: a
    // case without an entry would shift any index.
    std::vector<AIDataItemSpec> items;
    for (const Case& c : cases) items.push_back(c.item);
    const PathPolicy policy{{}, home, {}};
    const AIToolDataScan scan = scanAIToolData({tool("t", items)}, home, policy, lookup).value;
    ASSERT_EQ(scan.tools.size(), 1u);
    const std::vector<AIDataEntry>& entries = scan.tools[0].entries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.id);
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const AIDataEntry& entry) {
            return entry.id == "t." + c.item.id;
        });
        // A case without a category expects no entry; it must leave the loop here, before `found`
        // is dereferenced.
        if (!c.category) {
            EXPECT_EQ(found, entries.end());
            continue;
        }
        ASSERT_NE(found, entries.end());
        EXPECT_EQ(found->category, *c.category);
        EXPECT_EQ(found->displayPath, c.displayPath);
        EXPECT_EQ(found->targets, c.targets);
    }
}

// Calls the overload without a lookup, the one that takes base folders from the process's
// environment. The variables therefore have to be set before the scan.
TEST(ScanAIToolDataTest, TakesTheBaseFoldersFromTheEnvironmentUnlessOneTakesInTheHome) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string home = tree.folder("home");
    const std::string cache = tree.folder("elsewhere/cache");
    const std::string model = tree.file("elsewhere/cache/hf/models--a");
    const std::string settings = tree.file("home/.config/tool/cache/a");
    test::ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache);
    // Were this value used, the item would be sought at "tool/cache" directly below the temporary
    // folder, where nothing exists, and its entry would be missing. The entry found below
    // "~/.config" proves the fallback.
    test::ScopedEnvironment configHome("XDG_CONFIG_HOME", dir.path());  // above the home: as if unset
    const std::vector<AIToolSpec> tools = {
        tool("t", {item("models", AIDataCategory::models, "$XDG_CACHE_HOME/hf", {}, "models--*"),
                   item("cache", AIDataCategory::cache, "$XDG_CONFIG_HOME/tool/cache", true)})};

    const AIToolDataScan scan = scanAIToolData(tools, home, PathPolicy{{}, home, {}}).value;
    ASSERT_EQ(scan.tools.size(), 1u);
    ASSERT_EQ(scan.tools[0].entries.size(), 2u);
    EXPECT_EQ(scan.tools[0].entries[0].targets, Paths{model});
    EXPECT_EQ(scan.tools[0].entries[1].targets, Paths{settings});
    EXPECT_EQ(scan.tools[0].entries[1].displayPath, "~/.config/tool/cache");
}

// Separates two failures: a folder whose names can be listed but whose entries cannot be examined
// still gives targets, without a size, whereas a folder that cannot be listed gives no entry and
// is named as unreadable.
TEST(ScanAIToolDataTest, ATargetWithoutAReadableSizeAddsNothingAndAFolderThatCannotBeReadIsNamed) {
    test::TempDir dir;
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    // 0744 leaves others the read bit without the search bit: listing "listable" gives "x.log",
    // but asking for its size or identity fails.
    tree.folder(".t/listable", 0744);  // others may read the names but not examine the entries
    const std::string hidden = tree.file(".t/listable/x.log", {.size = 5000});
    const std::string open = tree.file(".t/open.log", {.size = 5000});
    tree.file(".t/closed/y.log", {.size = 5000});
    // The file inside is made first and the folder closed afterwards; the same order is used for
    // ".v".
    const std::string closed = tree.folder(".t/closed", 0700);  // not even its names
    tree.file(".v/cache/z.log", {.size = 5000});
    tree.folder(".v", 0700);  // whether its cache is there cannot be told
    // Two items share "closed" with different kinds of selection, to show that the folder is still
    // named only once.
    const std::vector<AIToolSpec> tools = {
        tool("t", {item("unsized", AIDataCategory::cache, "~/.t/listable", true),
                   item("sized", AIDataCategory::cache, "~/.t", {}, "*.log"),
                   item("closed", AIDataCategory::cache, "~/.t/closed", true),
                   item("closed-logs", AIDataCategory::cache, "~/.t/closed", {}, "*.log")}),
        tool("v", {item("cache", AIDataCategory::cache, "~/.v/cache", true)})};
    const PathPolicy policy{{}, dir.path(), {}};

    // The scan needs a user without rights to these folders, because permission bits do not hold
    // back root.
    test::runAsNobody([&] {
        const AIToolDataScan scan = scanAIToolData(tools, dir.path(), policy).value;
        const auto& results = scan.tools;
        ASSERT_EQ(results.size(), 1u);
        ASSERT_EQ(results[0].entries.size(), 2u);
        EXPECT_EQ(results[0].entries[0].targets, Paths{hidden});
        EXPECT_EQ(results[0].entries[0].sizeInBytes, std::nullopt);
        // One element holding none, not an empty list: identities stay in step with the targets,
        // so the unexamined file keeps its place.
        EXPECT_EQ(results[0].entries[0].targetIdentities, std::vector<std::optional<fs::EntryIdentity>>{{}});
        EXPECT_EQ(results[0].entries[1].targets, Paths{open});
        EXPECT_EQ(results[0].entries[1].sizeInBytes, allocatedSize(open));
        // Each folder once, in scan order, however many items lie in it.
        EXPECT_EQ(scan.unreadableFolders, (Paths{closed, dir / ".v/cache"}));
    });
}

// Compares a full run with one that is stopped early, over many tools with one small file each.
TEST(ScanAIToolDataTest, AStopEndsTheScanAfterTheToolInHand) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    std::vector<AIToolSpec> tools;
    for (int i = 0; i < 200; ++i) {
        const std::string id = "t" + std::to_string(i);
        tree.file("." + id + "/history.jsonl", {.size = 100});
        tools.push_back(tool(id, {item("history", AIDataCategory::history, "~/." + id + "/history.jsonl")}));
    }
    const PathPolicy policy{{}, dir.path(), {}};

    // Shows that the catalog gives all 200 results when nobody asks for a stop, so the shorter
    // list below is due to the stop alone.
    const auto complete = scanAIToolData(tools, dir.path(), policy);
    EXPECT_FALSE(complete.stopped);
    EXPECT_EQ(complete.value.tools.size(), 200u);

    // Asks for the stop once three tools are reported as done, that is after "t0", "t1" and "t2".
    test::StopAfterItems progress(3);
    const auto stopped = scanAIToolData(tools, dir.path(), policy, progress.control());
    EXPECT_TRUE(stopped.stopped);
    // What was found before the stop is kept, and no later tool is begun.
    ASSERT_EQ(stopped.value.tools.size(), 3u);
    EXPECT_EQ(stopped.value.tools.back().id(), "t2");
    // A stopped scan also ends in the finished stage, and the total still counts the whole catalog
    // rather than the three tools done.
    EXPECT_EQ(progress.snapshot().stage, ScanStage::finished);
    EXPECT_EQ(progress.snapshot().totalItems, 200);
}

}  // namespace
}  // namespace novra
