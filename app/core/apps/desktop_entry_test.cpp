/*
 * Checks parsing, locale matching, Exec splitting and program lookup. All tests but the first run
 * a table of inputs and expected results, and the text streamed after each EXPECT names the row
 * that failed while the loop goes on. Where one parsed entry serves many checks, ASSERT_TRUE comes
 * first, because the lines after it dereference the optional. Only the last test needs files on
 * disk; the others work on text in memory.
 */
#include "app/core/apps/desktop_entry.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(DesktopEntryTest, ReadsKeysOfTheMainGroupWithEscapesReplaced) {
    const auto entry = DesktopEntry::parse(
        "# made by hand\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name = Text Tool \n"
        "Comment=one\\stwo\\nthree\\\\four\\q\n"
        "NoDisplay=true\n"
        "Hidden=1\n"
        "Terminal=yes\n"
        "\n"
        "[Desktop Action New]\n"
        "Name=New Window\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string("Name"), "Text Tool");
    EXPECT_EQ(entry->string("Comment"), "one two\nthree\\four\\q");
    EXPECT_EQ(entry->boolean("NoDisplay"), true);
    EXPECT_EQ(entry->boolean("Hidden"), true);
    EXPECT_EQ(entry->boolean("Terminal"), std::nullopt);
    EXPECT_EQ(entry->string("Exec"), std::nullopt);
    EXPECT_TRUE(entry->hasGroup("Desktop Action New"));
    EXPECT_EQ(entry->rawValue("Name", "Desktop Action New"), "New Window");
}

TEST(DesktopEntryTest, LocaleKeysAreMatchedMostSpecificFirst) {
    const auto entry = DesktopEntry::parse(
        "[Desktop Entry]\n"
        "Name=Files\n"
        "Name[de]=Dateien\n"
        "Name[de_DE]=Dateien (DE)\n"
        "Name[de_DE@euro]=Dateien (Euro)\n"
        "Name[sr@latin]=Datoteke\n"
        "Name[pt_BR]=Arquivos\n");
    ASSERT_TRUE(entry);
    // de_AT@euro falls back to [de], as the entry has neither [de_AT] nor [de@euro]. sr_RS gets
    // the plain name because [sr@latin] needs the modifier, and pt_PT does not borrow from pt_BR.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8@euro", "Dateien (Euro)"},
        {"de_DE.UTF-8", "Dateien (DE)"},
        {"de_AT", "Dateien"},
        {"de_AT@euro", "Dateien"},
        {"sr_RS@latin", "Datoteke"},
        {"sr_RS", "Files"},
        {"pt_PT.UTF-8", "Files"},
        {"pt_BR", "Arquivos"},
        {"C.UTF-8", "Files"},
        {"", "Files"},
    };
    for (const auto& [locale, expected] : cases) {
        EXPECT_EQ(entry->localeString("Name", EntryLocale::parse(locale)), expected) << locale;
    }
}

TEST(DesktopEntryTest, WhatBreaksTheFormatMakesTheEntryAbsent) {
    // The last two rows fail on their bytes: 0xFF cannot begin a UTF-8 sequence, and C0 AF is an
    // overlong '/'.
    const char* const cases[] = {
        "",
        "# only a comment\n",
        "Name=Before any group\n[Desktop Entry]\n",
        "[Other Group]\nName=x\n[Desktop Entry]\nName=y\n",
        "[Desktop Entry]\nName=x\nName=y\n",
        "[Desktop Entry]\n[Desktop Entry]\n",
        "[Desktop Entry]\nno equals sign\n",
        "[Desktop Entry]\nNa me=x\n",
        "[Desktop Entry]\nName[]=x\n",
        "[Desktop Entry]\nName[de=x\n",
        "[Desktop Entry\nName=x\n",
        "[Desktop Entry]\nName=\xff\xfe\n",
        "[Desktop Entry]\nName=\xc0\xaf\n",
    };
    for (const char* text : cases) EXPECT_FALSE(DesktopEntry::parse(text)) << text;
}

TEST(DesktopEntryTest, ExecIsSplitWithItsQuotingAndFieldCodes) {
    using Args = std::vector<std::string>;
    // "%F" is a known code but leaves no argument behind, so it gives none, just as an empty text
    // does.
    const std::pair<const char*, std::optional<Args>> cases[] = {
        {"tool %U", Args{"tool"}},
        {"tool --open=%f --name %c %i %k", Args{"tool", "--open=", "--name"}},
        {"\"/opt/My Tool/run\" --x", Args{"/opt/My Tool/run", "--x"}},
        {"sh -c \"echo \\\"a\\\" \\$HOME \\\\ \\`x\\`\"", Args{"sh", "-c", "echo \"a\" $HOME \\ `x`"}},
        {"tool 100%%", Args{"tool", "100%"}},
        {"  tool   a\tb ", Args{"tool", "a", "b"}},
        {"tool \"unterminated", std::nullopt},
        {"tool %z", std::nullopt},
        {"tool 5%", std::nullopt},
        {"%F", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [exec, expected] : cases) EXPECT_EQ(splitExecArguments(exec), expected) << exec;
}

TEST(DesktopEntryTest, ProgramsAreFoundThroughTheSearchPath) {
    test::TempDir dir;
    const test::FixtureTree tree(dir.path());
    tree.file("bin1/plain", {.mode = 0644});
    tree.file("bin2/plain", {.mode = 0755});
    tree.file("bin2/tool", {.mode = 0755});
    tree.folder("bin2/folder");
    // The relative folder is skipped, and plain in bin1 has no execute bit, so the lookup goes on
    // to bin2.
    const std::vector<std::string> searchPath{"relative", dir / "bin1", dir / "bin2"};

    using Args = std::vector<std::string>;
    // /opt/x/bin/run need not exist, because absolute paths are only normalised. The row for
    // folder fails because a directory is not a regular file.
    const std::pair<Args, std::optional<std::string>> cases[] = {
        {{"plain"}, dir / "bin2/plain"},
        {{"env", "A=1", "B=2", "tool", "--x"}, dir / "bin2/tool"},
        {{"/usr/bin/env", "tool"}, dir / "bin2/tool"},
        {{"/opt/x/./bin//run"}, "/opt/x/bin/run"},
        {{"/opt/x/../../etc/run"}, std::nullopt},
        {{"bin/run"}, std::nullopt},
        {{"folder"}, std::nullopt},
        {{"missing"}, std::nullopt},
        {{"env", "A=1"}, std::nullopt},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(resolveProgram(arguments, searchPath), expected) << arguments.front();
    }
}

}  // namespace
}  // namespace novra
