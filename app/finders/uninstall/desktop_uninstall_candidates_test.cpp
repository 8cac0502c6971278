#include "app/finders/uninstall/desktop_uninstall_candidates.h"

#include <gtest/gtest.h>

#include "tests/support/desktop_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Listed = std::vector<std::pair<std::string, bool>>;  // path, protected

Listed listed(const std::vector<Candidate>& candidates) {
    Listed result;
    for (const Candidate& candidate : candidates)
        result.emplace_back(candidate.path, candidate.protectionReason.has_value());
    return result;
}

const UninstallMeasure::Clock kClock = [] { return std::chrono::steady_clock::now(); };

TEST(DesktopUninstallCandidatesTest, ListsTheAppsFilesAndItsDataWithSharedDataProtected) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    const test::FixtureTree& tree = desktop.tree();
    const std::string home = desktop.home();
    // The user's AppImage took the identifier of the system's text editor, whose entry it shadows.
    desktop.program("usr/bin/text-editor");
    desktop.systemEntry("org.example.TextEditor.desktop",
                        test::DesktopFixture::entryText("Text Editor", "text-editor"));
    const std::string appImage = desktop.program("home/Applications/Writer-1.0-x86_64.AppImage", true);
    const std::string entry = desktop.userEntry(
        "org.example.TextEditor.desktop",
        test::DesktopFixture::entryText("Writer", appImage, "Icon=writer\nStartupWMClass=WriterWin\n"));
    const std::string icon = tree.file("home/.local/share/icons/hicolor/48x48/apps/writer.png");
    const std::string config = tree.folder("home/.config/Writer");
    const std::string cache = tree.folder("home/.cache/writerwin");
    const std::string state = tree.folder("home/.local/state/writer");
    const std::string autostart = tree.fileWithContent("home/.config/autostart/writer.desktop",
                                                       test::DesktopFixture::entryText("Writer", appImage));
    const std::string editorConfig = tree.folder("home/.config/org.example.TextEditor");
    const std::string editorData = tree.folder("home/.local/share/org.example.TextEditor");
    tree.folder("home/.config/unrelated");
    tree.fileWithContent("home/.config/autostart/other.desktop",
                         test::DesktopFixture::entryText("Other", "other"));

    const DesktopRoots roots = desktop.roots();
    const DesktopApplicationIndex index(roots);
    const DesktopApplication* writer = index.byIdentifier("org.example.TextEditor");
    ASSERT_NE(writer, nullptr);
    const ScanResult<std::vector<Candidate>> found =
        desktopUninstallCandidates(*writer, index, roots, kClock);

    Listed expected{{appImage, false},  {cache, false},       {config, false},
                    {autostart, false}, {editorConfig, true}, {editorData, true},
                    {entry, false},     {icon, false},        {state, false}};
    Listed actual = listed(found.value);
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
    for (const Candidate& candidate : found.value) {
        EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
        EXPECT_FALSE(candidate.requiresAdmin);
    }
}

TEST(DesktopUninstallCandidatesTest, WhatAPackageManagerOwnsIsNeverACandidate) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    desktop.flatpak("org.example.Paint", "Paint", /*user=*/true, "1");
    desktop.tree().folder("home/.var/app/org.example.Paint");
    desktop.tree().folder("home/.config/org.example.Paint");
    const DesktopRoots roots = desktop.roots();
    const DesktopApplicationIndex index(roots);
    ASSERT_NE(index.byIdentifier("org.example.Paint"), nullptr);
    EXPECT_TRUE(desktopUninstallCandidates(*index.byIdentifier("org.example.Paint"), index, roots, kClock)
                    .value.empty());
}

}  // namespace
}  // namespace novra
