/*
 * Checks which paths and file names count as protected AI tool data, and how links to such data
 * are found and then refused. The first two tests run fixed tables through the pure rules. The
 * last two build real folders and links in a temporary directory, compare the aliases found with
 * an exact list, and hand them to a `PathPolicy`, whose answers show that data behind a link is
 * judged by its place in the home folder.
 */
#include "app/core/safety/ai_data_protection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/safety/path_policy.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// A path at, inside or above an entry's place is protected, and the answer names the entry
// responsible. When a folder holds several entries the first in list order is expected, so
// `.claude` gives `.claude/settings.json`.
TEST(AIDataProtectionTest, ProtectsToolDataAndTheFoldersHoldingIt) {
    struct Case {
        std::string path;
        std::string home;
        bool forOwnedUninstall;
        std::optional<std::string_view> expected;
    };
    const std::vector<Case> cases = {
        {"/Users/u/.claude/settings.json", "/Users/u", false, ".claude/settings.json"},
        {"/Users/u/.CLAUDE/Settings.json", "/Users/u", false, ".claude/settings.json"},
        {"/users/U/.claude/settings.json", "/Users/u", false, ".claude/settings.json"},
        {"/Users/u/.claude/projects/p1/memory/notes.md", "/Users/u", false, ".claude/projects/*/memory"},
        {"/Users/u/.claude/projects/p1/cache", "/Users/u", false, std::nullopt},
        {"/Users/u/.claude/projects", "/Users/u", false, ".claude/projects/*/memory"},
        {"/Users/u/.claude", "/Users/u", false, ".claude/settings.json"},
        {"/Users/u/.codex/memories-2024/x", "/Users/u", false, ".codex/memories*"},
        {"/Users/u", "/Users/u", false, std::nullopt},
        {"/Users/u/", "/Users/u", false, std::nullopt},
        {"/Users/u/Library/Application Support/Claude", "/Users/u", false,
         "Library/Application Support/Claude/claude_desktop_config.json"},
        {"/Users/u/Library/Application Support/Claude", "/Users/u", true, std::nullopt},
        {"/Users/u/Library/Application Support/Claude/Cookies", "/Users/u", true,
         "Library/Application Support/Claude/Cookies"},
        {"/Users/u/Library/Caches/x", "/Users/u", false, std::nullopt},
        {"/Volumes/Data/claude/settings.json", "/Users/u", false, std::nullopt},
        {"/Users/u/.claude/settings.json", "", false, std::nullopt},
        {"/Users/uv/.claude/settings.json", "/Users/u", false, std::nullopt},
        {"/Users/Ärger/.gemini/.env", "/Users/ärger", false, ".gemini/.env"},
        // The same applications' configuration folders on Linux; no uninstall exemption outside Library.
        {"/home/u/.config/Claude/Local State", "/home/u", false, ".config/Claude/Local State"},
        {"/home/u/.config/Claude", "/home/u", true, ".config/Claude/claude_desktop_config.json"},
        {"/home/u/.config/Cursor/User/settings.json", "/home/u", false, ".config/Cursor/User/settings.json"},
        {"/home/u/.config/Cursor/User/workspaceStorage", "/home/u", false, std::nullopt},
        {"/home/u/.config", "/home/u", false, ".config/opencode"},
        // Deeper than any entry, and names that look like patterns.
        {"/home/u/.config/Cursor/User/globalStorage/a/b/c", "/home/u", false,
         ".config/Cursor/User/globalStorage"},
        {"/home/u/.config/Cursor/User/globalStorageX/a/b/c", "/home/u", false, std::nullopt},
        {"/home/u/.claude/projects/p[1]*/memory/x/y/z", "/home/u", false, ".claude/projects/*/memory"},
        {"/home/u/.claude/*", "/home/u", false, std::nullopt},
        {"/home/u/.codex/memories", "/home/u", false, ".codex/memories*"},
    };
    for (const auto& c : cases) {
        // The Claude support folder occurs with both values of the flag, so the trace has to name
        // the flag as well as the path.
        SCOPED_TRACE(c.path + " home " + c.home + (c.forOwnedUninstall ? " owned" : ""));
        EXPECT_EQ(AIDataProtection::isProtected(c.path, c.home, c.forOwnedUninstall), c.expected);
    }
}

TEST(AIDataProtectionTest, RecognisesSecretAndMemoryFileNames) {
    // Case is ignored, so `API_TOKEN.txt` meets `*token*`. `memo.txt` stays free because `memory`
    // has no wildcard and `memories*` needs the longer stem.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"auth.json", true}, {"API_TOKEN.txt", true}, {".env.local", true},    {"id_rsa.pub", true},
        {"Memory", true},    {"server.PEM", true},    {"Settings.json", true}, {"readme.md", false},
        {"memo.txt", false}, {"config.ini", false},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AIDataProtection::isProtectedFileName(name), expected);
    }
}

void makeLink(const std::string& target, const std::string& link) {
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    // `symlink` stores the target as given, without checking that it exists, and fails if the
    // link's name is taken. A failed assertion leaves this helper, not the test that called it.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

void makeFile(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the test goes on.
    std::ofstream(path) << "x";
}

using Aliases = std::vector<AIDataProtection::SymlinkAlias>;

TEST(AIDataProtectionTest, LinkedToolFolderGivesAnAliasForItAndForEachEntryInIt) {
    test::TempDir dir;
    const std::string home = dir / "home/u";
    const std::string data = dir / "data/claude";
    makeFile(data + "/settings.json");
    makeFile(data + "/statsig/x");
    makeFile(home + "/.gemini/settings.json");  // not linked
    // A protected file in an ordinary folder yields no alias; a link has to be on the way to it.
    EXPECT_EQ(AIDataProtection::symlinkAliases(home), Aliases{});

    makeLink(data, home + "/.claude");
    // The linked folder comes first, then the entry that exists in it; `statsig` matches no entry
    // and gets no alias. The vector comparison makes this order part of the check.
    const Aliases expected = {{data, home + "/.claude"},
                              {data + "/settings.json", home + "/.claude/settings.json"}};
    EXPECT_EQ(AIDataProtection::symlinkAliases(home), expected);
    EXPECT_EQ(AIDataProtection::symlinkAliases(""), Aliases{});

    const PathPolicy policy{{}, home, AIDataProtection::symlinkAliases(home)};
    const std::string aiData = "configuração, memória ou credencial de ferramenta de IA";
    EXPECT_EQ(policy.validate(data + "/settings.json"), aiData);
    EXPECT_EQ(policy.validate(dir / "data"), "pasta contém itens protegidos");
    EXPECT_EQ(policy.validate(data + "/projects/cache"), "pasta contém itens protegidos");
    EXPECT_EQ(policy.validate(data + "/statsig/x"), std::nullopt);
}

TEST(AIDataProtectionTest, LinkedHomeFolderGivesEachAliasThroughBothForms) {
    test::TempDir dir;
    const std::string realHome = dir / "home/u";
    const std::string linkedHome = dir / "u";
    makeFile(realHome + "/dotfiles/codex/auth.json");
    // A relative target is resolved from the folder holding the link, so this leads to
    // `dotfiles/codex` inside the real home.
    makeLink("dotfiles/codex", realHome + "/.codex");
    makeLink(realHome, linkedHome);

    // Two linked places, the tool folder and `auth.json`, times two spellings of the target make
    // four aliases. The literal side keeps the home as it was passed in.
    const Aliases expected = {
        {realHome + "/dotfiles/codex", linkedHome + "/.codex"},
        {linkedHome + "/dotfiles/codex", linkedHome + "/.codex"},
        {realHome + "/dotfiles/codex/auth.json", linkedHome + "/.codex/auth.json"},
        {linkedHome + "/dotfiles/codex/auth.json", linkedHome + "/.codex/auth.json"},
    };
    EXPECT_EQ(AIDataProtection::symlinkAliases(linkedHome), expected);

    const PathPolicy policy{{}, linkedHome, AIDataProtection::symlinkAliases(linkedHome)};
    const std::string aiData = "configuração, memória ou credencial de ferramenta de IA";
    EXPECT_EQ(policy.validate(realHome + "/dotfiles/codex/auth.json"), aiData);
    // This spelling matches the alias whose target runs through the linked home; the line before
    // needs the one with the resolved target.
    EXPECT_EQ(policy.validate(linkedHome + "/dotfiles/codex/auth.json"), aiData);
    EXPECT_EQ(policy.validate(linkedHome + "/dotfiles/codex/cache.db"), std::nullopt);
}

}  // namespace
}  // namespace novra
