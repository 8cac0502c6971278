/*
 * Builds small desktop installations in a temporary directory, indexes them and checks which paths
 * an uninstall would offer and which of those are protected. The index reads the roots when it is
 * constructed, so each test creates its files first. Each fixture also holds near misses, such as
 * a folder of an unrelated name or a file another entry still uses, which must stay out of the
 * list or come out protected.
 */
#include "app/finders/uninstall/desktop_uninstall_candidates.h"

#include <gtest/gtest.h>

#include "tests/support/desktop_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Listed = std::vector<std::pair<std::string, bool>>;  // path, protected

// Reduces candidates to path and protection, which leaves out the random ids and the sizes, and
// keeps their order.
Listed listed(const std::vector<Candidate>& candidates) {
    Listed result;
    for (const Candidate& candidate : candidates)
        result.emplace_back(candidate.path, candidate.protectionReason.has_value());
    return result;
}

// Real time is good enough here, because no expectation depends on a measured size.
const UninstallMeasure::Clock kClock = [] { return std::chrono::steady_clock::now(); };

TEST(DesktopUninstallCandidatesTest, ListsTheAppsFilesAndItsDataWithSharedDataProtected) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    const test::FixtureTree& tree = desktop.tree();
    const std::string home = desktop.home();
    // The user's AppImage took the identifier of the system's text editor, whose entry it shadows.
    desktop.program("usr/bin/text-editor");
    // The system's entry has the same file name as the user's entry below. This makes the
    // identifier a shared claim, so data named after it is protected.
    desktop.systemEntry("org.example.TextEditor.desktop",
                        test::DesktopFixture::entryText("Text Editor", "text-editor"));
    const std::string appImage = desktop.program("home/Applications/Writer-1.0-x86_64.AppImage", true);
    // The names the leftovers are found by come from this entry: the cache folder writerwin
    // matches StartupWMClass=WriterWin without regard to case, and the icon file matches
    // Icon=writer.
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
    // Neither this folder nor the autostart entry of the other program carries a name or command
    // of Writer, so both must be missing from the result.
    tree.folder("home/.config/unrelated");
    tree.fileWithContent("home/.config/autostart/other.desktop",
                         test::DesktopFixture::entryText("Other", "other"));

    const DesktopRoots roots = desktop.roots();
    const DesktopApplicationIndex index(roots);
    const DesktopApplication* writer = index.byIdentifier("org.example.TextEditor");
    // An assertion that ends the test, since the pointer is dereferenced in the call below.
    ASSERT_NE(writer, nullptr);
    const ScanResult<std::vector<Candidate>> found =
        desktopUninstallCandidates(*writer, index, roots, kClock);

    Listed expected{{appImage, false},  {cache, false},       {config, false},
                    {autostart, false}, {editorConfig, true}, {editorData, true},
                    {entry, false},     {icon, false},        {state, false}};
    Listed actual = listed(found.value);
    // Both lists are sorted before comparing, so this checks which paths are offered, not their
    // order.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
    for (const Candidate& candidate : found.value) {
        EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
        EXPECT_FALSE(candidate.requiresAdmin);
    }
}

TEST(DesktopUninstallCandidatesTest, ACommonToolsFolderAndAnIconAHiddenEntryNamesAreNotListed) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    const test::FixtureTree& tree = desktop.tree();
    const std::string appImage = desktop.program("home/Applications/Notes-2.1-x86_64.AppImage", true);
    // The window class git is also the name of a common tool. Its folder .config/git, created
    // below, must not be taken for data of Notes.
    const std::string entry = desktop.userEntry(
        "notes.desktop",
        test::DesktopFixture::entryText("Notes", appImage, "Icon=notes\nStartupWMClass=git\n"));
    // Hidden from menus, yet it still counts as a user of the AppImage and of the icon notes, so
    // removing either would break it.
    desktop.userEntry("notes-helper.desktop", test::DesktopFixture::entryText(
                                                  "Notes Helper", appImage, "NoDisplay=true\nIcon=notes\n"));
    desktop.appIcon("notes");
    tree.file("home/.config/git/config");
    const std::string data = tree.folder("home/.config/notes");

    const DesktopRoots roots = desktop.roots();
    const DesktopApplicationIndex index(roots);
    ASSERT_NE(index.byIdentifier("notes"), nullptr);
    // The helper runs the AppImage too: it stays with it; the entry and the data named after it go.
    EXPECT_EQ(listed(desktopUninstallCandidates(*index.byIdentifier("notes"), index, roots, kClock).value),
              (Listed{{data, false}, {entry, false}}));
}

// What a package manager owns offers only the data it keeps in the home, by names that are its own:
// never its entry, its program or anything of its installation.
TEST(DesktopUninstallCandidatesTest, APackageManagersAppOffersOnlyItsDataInTheHome) {
    test::TempDir dir;
    test::DesktopFixture desktop(dir.path());
    const test::FixtureTree& tree = desktop.tree();
    const std::string program = desktop.program("usr/bin/rterm");
    // Its window class is the name of a program that belongs to a different package, which sets
    // the trap for .config/helper.
    const std::string entry = desktop.systemEntry(
        "rterm.desktop", test::DesktopFixture::entryText("RTerm", "rterm", "StartupWMClass=helper\n"));
    desktop.dpkgPackage("rterm", {entry, program}, "9.3");
    desktop.dpkgPackage("helper-tools", {"/usr/bin/helper"}, "1.0");
    // One Flatpak is installed for the user and one for the system. Neither may offer its
    // installation, only its folder in .var/app and data named by its identifier.
    desktop.flatpak("org.example.Paint", "Paint", /*user=*/true, "1");
    desktop.flatpak("org.example.Viewer", "Viewer", /*user=*/false, "2");
    const std::string rtermConfig = tree.folder("home/.config/rterm");
    tree.folder("home/.config/helper");  // another package's program name: not RTerm's
    const std::string paintData = tree.folder("home/.var/app/org.example.Paint");
    const std::string paintConfig = tree.folder("home/.config/org.example.Paint");
    const std::string viewerData = tree.folder("home/.var/app/org.example.Viewer");

    const DesktopRoots roots = desktop.roots();
    const DesktopApplicationIndex index(roots);
    // These lists are compared unsorted, so the order counts too: .config comes before .var.
    const std::pair<const char*, Listed> cases[] = {
        {"rterm", {{rtermConfig, false}}},
        {"org.example.Paint", {{paintConfig, false}, {paintData, false}}},
        {"org.example.Viewer", {{viewerData, false}}},
    };
    for (const auto& [identifier, expected] : cases) {
        const DesktopApplication* application = index.byIdentifier(identifier);
        ASSERT_NE(application, nullptr) << identifier;
        // Offering leftovers does not imply that the application itself can be removed here.
        EXPECT_FALSE(application->isRemovable()) << identifier;
        EXPECT_EQ(listed(desktopUninstallCandidates(*application, index, roots, kClock).value), expected)
            << identifier;
    }
}

}  // namespace
}  // namespace novra
