/*
 * Builds a small desktop and home folder inside a temporary folder and compares what the search
 * reports there with tables of expected results. The fixture fills an environment that points into
 * that folder and whose `now` is read once, so ages are counted back from one moment. Tests add
 * folders, entries and links, set their modification times, then read the installed applications
 * from disk and run a single rule or the whole search. Times have to be set last, because creating
 * something inside a folder makes that folder young again.
 */
#include "app/finders/orphans/orphan_finder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stop_token>

#include "platform/fs/entry_info.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using test::DesktopFixture;

// A desktop with a user's program under ~/.local/opt, a package's entry, a user Flatpak and a system
// Flatpak installed.
class OrphanFinderTest : public ::testing::Test {
protected:
    // Tests may still install Flatpaks and add entries after this has run, because `installed()`
    // reads them from disk when it is called. The running identifier is written with a capital, so
    // that `.config/com.example.running` in the table below can match only if case is ignored.
    OrphanFinderTest() {
        const std::string tool = desktop.program("home/.local/opt/tool/tool");
        desktop.userEntry("com.example.Tool.desktop",
                          DesktopFixture::entryText("Tool", tool, "StartupWMClass=ToolWindow\n"));
        const std::string editor = desktop.program("usr/bin/editor");
        desktop.systemEntry("org.example.Editor.desktop", DesktopFixture::entryText("Editor", editor));
        desktop.dpkgPackage("editor", {desktop.systemData() + "/applications/org.example.Editor.desktop"},
                            "1.0");
        desktop.flatpak("org.example.Web", "Web", true, "2.0");
        desktop.flatpak("org.example.Maps", "Maps", false, "3.0");
        environment = {.roots = desktop.roots(),
                       .configHome = home + "/.config",
                       .cacheHome = home + "/.cache",
                       .stateHome = home + "/.local/state",
                       .runningApplicationIds = {"com.example.Running"},
                       .volumeRoots = {dir / "media"},
                       .now = std::chrono::system_clock::now(),
                       .flatpakInstallationsConfig = dir / "etc/flatpak/installations.d"};
    }

    // Every entry below the home, and the home, last modified `age` ago (links get their own times).
    void ageHome(std::chrono::hours age) {
        // The iterator does not enter linked folders, so what a link leads to outside the home
        // keeps its time. Setting an entry's times leaves its parent's modification time alone, so
        // the order of the walk does not matter.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
            test::setTimes(entry.path(), environment.now - age);
        // The iterator yields what is below the home but not the home itself.
        test::setTimes(home, environment.now - age);
    }

    // Sorted here so that tests can compare whole lists without relying on the order in which the
    // data homes are searched.
    std::vector<std::string> foundPaths() const {
        std::vector<std::string> paths;
        for (const Candidate& c : OrphanFinder::orphanedDataFolders(home, environment, installed()))
            paths.push_back(c.path);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // A folder below the home last modified `age` ago.
    std::string folder(const std::string& relative, std::chrono::hours age) {
        // Only the last folder of the path is aged; parents made along the way keep the present
        // time. Putting something into the folder afterwards would make it young again, so tests
        // that fill their folders call `ageHome` instead.
        const std::string path = tree().folder("home/" + relative);
        test::setTimes(path, environment.now - age);
        return path;
    }

    // The file is as young as the moment it is written, and so is any data folder holding it until
    // `ageHome` runs.
    std::string file(const std::string& relative, const std::string& content) {
        return tree().fileWithContent("home/" + relative, content);
    }

    // Built anew on each call, so an application installed in the middle of a test is seen by the
    // next one.
    OrphanFinder::InstalledApplications installed() const {
        return OrphanFinder::installedApplications(environment);
    }
    const test::FixtureTree& tree() const { return desktop.tree(); }

    // The order of declaration matters: `desktop` and `home` are initialised from `dir`, so it
    // comes first and is destroyed last. `home` is ready before the constructor's body uses it for
    // the XDG homes.
    test::TempDir dir;
    DesktopFixture desktop{dir.path()};
    OrphanFinder::Environment environment;
    const std::string home = dir / "home";
};

TEST_F(OrphanFinderTest, DataOfGoneApplicationsOnly) {
    // 31 days are 2'678'400 seconds, just over the 2'592'000 of kMinimumAge, so age rules out none
    // of the folders in the table and the names and claims alone decide.
    const std::chrono::hours old = 31 * 24h;
    struct Case {
        std::string relative;
        bool expected;
    };
    // An identifier is looked up together with its shorter prefixes. `COM.EXAMPLE.TOOL.helper` is
    // shortened to `COM.EXAMPLE.TOOL`, which the installed `com.example.Tool` claims.
    // `com.example.Gone` is shortened to `com.example`, which is no application's identifier
    // although two applications begin with it, so the folder stays an orphan.
    const Case folders[] = {
        {".var/app/org.example.Gone", true},   // a Flatpak no longer installed
        {".var/app/org.example.Web", false},   // installed for the user
        {".var/app/org.example.Maps", false},  // installed for the system
        {".var/app/com.example.Running", false},
        {".config/com.example.Gone", true},
        {".cache/org.other.gone.helper", true},
        {".local/share/io.github.someone.Gone", true},
        {".local/state/com.example.Gone", true},
        {".config/com.example.Tool", false},        // the user's program's identifier
        {".cache/COM.EXAMPLE.TOOL.helper", false},  // through a shorter prefix, without case
        {".config/org.example.Editor", false},      // a package's application
        {".local/share/org.example.Web", false},    // a Flatpak's id
        {".config/com.example.running", false},     // running
        {".config/Slack", false},                   // plainly named: never an orphan
        {".config/gtk-3.0", false},
        {".config/node.js", false},
        {".cache/1.2.3", false},
        {".config/com.example.42", false},
        {".config/com.microsoft.teams", false},  // protected in cleanups
        {".config/.com.example.hidden", false},
    };
    for (const Case& c : folders) folder(c.relative, old);
    // None of these three may be reported: a folder one day old, a plain file and a link, although
    // all have names in the right shape. The link leads to a folder that is itself an orphan,
    // which must appear once, under its own path.
    folder(".config/com.example.Recent", 24h);
    file(".config/com.example.File", "x");
    tree().symlink("home/.config/com.example.Link", dir / "home/.config/com.example.Gone");

    const std::vector<Candidate> found = OrphanFinder::orphanedDataFolders(home, environment, installed());

    std::vector<std::string> paths;
    for (const Candidate& c : found) paths.push_back(c.path);
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected;
    for (const Case& c : folders)
        if (c.expected) expected.push_back(dir / ("home/" + c.relative));
    std::sort(expected.begin(), expected.end());
    // Comparing the complete lists makes a folder reported by mistake fail the test just as a
    // missed one does.
    EXPECT_EQ(paths, expected);

    for (const Candidate& candidate : found) {
        EXPECT_EQ(candidate.category, CleanCategoryID::orphansAppData());
        EXPECT_EQ(candidate.risk, RiskLevel::moderate);
        EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
        EXPECT_FALSE(candidate.isRebuildable);
        // These folders are empty, yet a size must be there: no size means that the item could not
        // be read, not that it holds nothing.
        EXPECT_TRUE(candidate.sizeInBytes.has_value());
        if (candidate.path == dir / "home/.var/app/org.example.Gone") {
            EXPECT_EQ(candidate.reason,
                      "Data of a Flatpak app that is no longer installed (org.example.Gone)");
        }
        if (candidate.path == dir / "home/.config/com.example.Gone") {
            EXPECT_EQ(
                candidate.reason,
                "No installed app was found with this identifier (com.example.Gone) — leftover in ~/.config");
        }
    }
}

TEST_F(OrphanFinderTest, AutostartEntriesAndUserServicesWhoseProgramIsGone) {
    // Nothing is ever created at this path, so its absence does not depend on the machine the test
    // runs on.
    const std::string gone = dir / "gone/bin/tool";
    const std::string present = desktop.program("usr/bin/present");
    struct Case {
        std::string name;
        std::string content;
        std::optional<std::string> missing;
    };
    // The expected value is the program alone, without quotes, arguments, field codes or a leading
    // `env` with its assignments. A Flatpak entry yields the identifier from `X-Flatpak`, whatever
    // the state of `/usr/bin/flatpak`. `mounted.desktop` names a file that does not exist, but it
    // lies below `volumeRoots`, so nothing is said about it.
    const Case entries[] = {
        {"updater.desktop", DesktopFixture::entryText("Updater", gone + " --daemon"), gone},
        {"quoted.desktop", DesktopFixture::entryText("Quoted", "\"" + gone + " two\" %U"), gone + " two"},
        {"env.desktop", DesktopFixture::entryText("Env", "env LANG=C " + gone + "-env"), gone + "-env"},
        {"flatpak.desktop",
         DesktopFixture::entryText("Gone", "/usr/bin/flatpak run org.example.Gone",
                                   "X-Flatpak=org.example.Gone\n"),
         "org.example.Gone"},
        {"web.desktop",
         DesktopFixture::entryText("Web", "/usr/bin/flatpak run org.example.Web",
                                   "X-Flatpak=org.example.Web\n"),
         std::nullopt},
        {"present.desktop", DesktopFixture::entryText("Present", present), std::nullopt},
        {"bare.desktop", DesktopFixture::entryText("Bare", "some-tool --now"), std::nullopt},
        {"mounted.desktop", DesktopFixture::entryText("Mounted", dir / "media/USB/tool"), std::nullopt},
        // The autostart entry of an installed application is that application's.
        {"com.example.Tool.desktop", DesktopFixture::entryText("Tool", gone), std::nullopt},
        {"garbage.desktop", std::string("\x01\x02 not an entry", 15), std::nullopt},
    };
    const OrphanFinder::InstalledApplications apps = installed();
    for (const Case& c : entries) {
        const std::string path = file(".config/autostart/" + c.name, c.content);
        EXPECT_EQ(OrphanFinder::missingAutostartProgram(path, apps, environment.volumeRoots), c.missing)
            << c.name;
    }
    // The leading `-` belongs to the unit syntax and not to the path. `${HOME}/bin/tool` and
    // `tool` are not absolute paths, so whether they exist cannot be decided and nothing is
    // reported.
    const Case services[] = {
        {"sync.service", "[Unit]\nDescription=Sync\n\n[Service]\nExecStart=-" + gone + "-sync --watch\n",
         gone + "-sync"},
        {"present.service", "[Service]\nExecStart=" + present + "\n", std::nullopt},
        {"other-group.service", "[Unit]\nExecStart=" + gone + "\n", std::nullopt},
        {"variable.service", "[Service]\nExecStart=${HOME}/bin/tool\n", std::nullopt},
        {"relative.service", "[Service]\nExecStart=tool\n", std::nullopt},
    };
    for (const Case& c : services) {
        const std::string path = file(".config/systemd/user/" + c.name, c.content);
        EXPECT_EQ(OrphanFinder::missingServiceProgram(path, environment.volumeRoots), c.missing) << c.name;
    }
    // The files written by the loops above are still in place, so the search now meets them all
    // together. Both links lead to items that are reported themselves; following them would list
    // the same entry or service twice. `notes.txt` holds the missing path but is no `.desktop`
    // file.
    tree().symlink("home/.config/autostart/link.desktop", dir / "home/.config/autostart/updater.desktop");
    tree().symlink("home/.config/systemd/user/default.target.wants/sync.service",
                   dir / "home/.config/systemd/user/sync.service");
    file(".config/autostart/notes.txt", gone);

    const std::vector<Candidate> found = OrphanFinder::orphanedStartupItems(environment, apps);

    std::vector<std::string> names;
    for (const Candidate& c : found) names.push_back(c.path.substr(c.path.rfind('/') + 1));
    std::sort(names.begin(), names.end());
    // Exactly the rows above with a missing program: four autostart entries and one service.
    EXPECT_EQ(names, (std::vector<std::string>{"env.desktop", "flatpak.desktop", "quoted.desktop",
                                               "sync.service", "updater.desktop"}));
    for (const Candidate& candidate : found) {
        EXPECT_EQ(candidate.category, CleanCategoryID::orphansLaunchAgent());
        if (candidate.path.ends_with("/updater.desktop")) {
            EXPECT_EQ(candidate.reason, "Autostart entry whose program was not found: " + gone);
        }
        if (candidate.path.ends_with("/sync.service")) {
            EXPECT_EQ(candidate.reason, "User service whose program was not found: " + gone + "-sync");
        }
    }
}

TEST_F(OrphanFinderTest, AFolderIsAsOldAsTheNewestThingInIt) {
    struct Case {
        std::string folder;
        std::vector<std::string> files;
        std::string young;  // made today after the rest was aged; empty: nothing
        bool offered;
    };
    // In the first four rows one entry deep or shallow is young while the data folder itself stays
    // 40 days old, so looking at the folder's own time would wrongly offer it. In
    // `com.example.NewFolder` the young entry is a folder whose only file is old, so folders have
    // to be dated as well as files.
    const Case cases[] = {
        {".local/share/com.example.Daily", {"db.sqlite", "old.log"}, "db.sqlite", false},
        {".config/com.example.Deep", {"a/b/c/settings.ini", "top.ini"}, "a/b/c/settings.ini", false},
        {".config/com.example.NewFolder", {"kept/x"}, "kept", false},
        {".var/app/org.example.Gone", {"cache/fontconfig/x", "data/y"}, "cache/fontconfig/x", false},
        {".cache/com.example.Old", {"a/b/c/x", "y"}, "", true},
        {".var/app/org.example.Left", {"config/z"}, "", true},
        // A link made long ago counts by its own time, not by the file written today it leads to.
        {".local/share/com.example.Linked", {"data"}, "", true},
    };
    for (const Case& c : cases)
        for (const std::string& name : c.files) file(c.folder + "/" + name, "x");
    // Lies beside the home and not in it, so `ageHome` leaves it at today's time while the link to
    // it is aged.
    const std::string today = tree().fileWithContent("today.txt", "x");
    tree().symlink("home/.local/share/com.example.Linked/today", today);
    ageHome(40 * 24h);
    // Has to follow `ageHome`, which would otherwise make these entries old again. Changing their
    // times does not touch the folders above them.
    for (const Case& c : cases)
        if (!c.young.empty()) test::setTimes(home + "/" + c.folder + "/" + c.young, environment.now);

    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.offered) expected.push_back(home + "/" + c.folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(foundPaths(), expected);
}

// Mounts `source` a second time at `target` until the end of the test.
class BindMount {
public:
    // Mounting needs privileges that a test run often lacks. A failure is kept in `mounted_`
    // instead of ending the test, so the caller can skip and still read `errno`, provided it does
    // so before any other call changes it.
    BindMount(const std::string& source, const std::string& target) : target_(target) {
        mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        // MNT_DETACH takes the mount out of the tree at once, even when something still uses it.
        // It has to be gone before the fixture's temporary folder is removed, which holds because
        // the object is local to the test's body.
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same target a second time.
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string target_;
    bool mounted_ = false;
};

TEST_F(OrphanFinderTest, AMountInsideAFolderIsNotWalkedAndLeavesItsAgeUnknown) {
    file(".config/com.example.Plain/settings", "x");
    file(".config/com.example.Mounted/settings", "x");
    const std::string mountPoint = tree().folder("home/.config/com.example.Mounted/disk");
    const std::string source = tree().fileWithContent("elsewhere/file", "x");
    // Both ends are on the same file system, so a bind mount like this one shows the same device
    // number as its surroundings; comparing device numbers alone would not notice it.
    BindMount mount(dir / "elsewhere", mountPoint);
    if (!mount.mounted()) GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    ageHome(40 * 24h);
    // What lies behind the mount is made old too, so youth cannot be the reason why the folder is
    // refused: the mount itself must be.
    test::setTimes(source, environment.now - 40 * 24h);
    test::setTimes(dir / "elsewhere", environment.now - 40 * 24h);

    EXPECT_EQ(foundPaths(), std::vector<std::string>{home + "/.config/com.example.Plain"});
    // Asked directly as well, to show that it is the age rule that refuses the folder; the plain
    // one beside it differs only in having no mount.
    EXPECT_FALSE(OrphanFinder::isOldThroughout(home + "/.config/com.example.Mounted", environment.now));
    EXPECT_TRUE(OrphanFinder::isOldThroughout(home + "/.config/com.example.Plain", environment.now));
}

TEST_F(OrphanFinderTest, ALeftoverIsMeasuredWhole) {
    const std::string folder = home + "/.local/share/com.example.OldTool";
    const std::string a = tree().file("home/.local/share/com.example.OldTool/lib/a.bin", {.size = 1'000'000});
    const std::string b = tree().file("home/.local/share/com.example.OldTool/b.bin", {.size = 1'000'000});
    // A second name for the same data: `b.bin` must count once, so the expected total is a + b and
    // not a + 2b.
    tree().hardLink("home/.local/share/com.example.OldTool/b-again.bin",
                    "home/.local/share/com.example.OldTool/b.bin");
    // The 3'000'000 bytes behind the link are outside the folder and must not be added.
    tree().symlink("home/.local/share/com.example.OldTool/outside",
                   tree().file("outside.bin", {.size = 3'000'000}));
    const std::string agent =
        file(".config/autostart/agent.desktop", DesktopFixture::entryText("Agent", dir / "gone"));
    ageHome(40 * 24h);
    // Sizes are compared as allocated blocks, not lengths: with blocks of 4096 bytes, a file of
    // 1'000'000 bytes takes 245 of them, or 1'003'520 bytes.
    const auto allocated = [](const std::string& path) {
        std::error_code error;
        return static_cast<std::int64_t>(fs::entryInfo(path, error)->allocatedSize);
    };

    std::map<std::string, std::optional<std::int64_t>> sizes;
    for (const Candidate& c : OrphanFinder::find(home, environment).value) sizes[c.path] = c.sizeInBytes;

    // Checked before the lookups below, because `sizes[...]` adds an empty value for a path that
    // is not there.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[folder], allocated(a) + allocated(b));
    // Guards the comparison above, which would also hold if both sides were zero.
    EXPECT_GE(sizes[folder].value_or(0), 2'000'000);
    EXPECT_EQ(sizes[agent], allocated(agent));
}

TEST_F(OrphanFinderTest, AProgramOnADiskThatIsNotPluggedInIsNotGone) {
    const std::vector<std::string> volumeRoots{dir / "media", dir / "run/media", dir / "mnt"};
    // The links point at files that do not exist, as they would with the disk unplugged. The first
    // two lead below a volume root, the third to a folder outside them all.
    tree().symlink("home/bin/stick-tool", dir / "media/ana/Stick/tool");
    tree().symlink("home/Stick", dir / "media/ana/Stick");
    tree().symlink("home/bin/old-tool", dir / "opt/old/tool");
    struct Case {
        std::string program;
        bool gone;
    };
    // `home/../media/ana/Stick/tool` becomes `media/ana/Stick/tool` once the `..` is resolved, and
    // `Stick/bin/tool` in the home leads to `media/ana/Stick/bin/tool`. `media-old/tool` merely
    // starts with the same letters as the root `media`, so roots must be matched by whole path
    // parts.
    const Case cases[] = {
        {dir / "media/ana/Stick/tool", false}, {dir / "run/media/ana/Stick/tool", false},
        {dir / "mnt/backup/tool", false},      {dir / "home/../media/ana/Stick/tool", false},  // climbs to it
        {home + "/bin/stick-tool", false},                                                     // a link to it
        {home + "/Stick/bin/tool", false},  // through a folder link to it
        {home + "/bin/old-tool", true},     // a link to a folder that is gone
        {dir / "media-old/tool", true},
    };
    const OrphanFinder::InstalledApplications apps = installed();
    const std::string entry = home + "/.config/autostart/tool.desktop";
    for (const Case& c : cases) {
        test::writeFile(entry, DesktopFixture::entryText("Tool", c.program));
        // The program is reported as the entry writes it, even for `old-tool`, where it is the
        // link's target that is gone.
        EXPECT_EQ(OrphanFinder::missingAutostartProgram(entry, apps, volumeRoots),
                  c.gone ? std::optional(c.program) : std::nullopt)
            << c.program;
    }
    // The live roots hold every user's removable disks.
    const std::vector<std::string> live = OrphanFinder::currentEnvironment(home).volumeRoots;
    // Nothing is expected whether or not these paths exist on the machine: a present program is
    // not gone, and an absent one is below a volume root.
    for (const char* program : {"/media/someone-else/Stick/tool", "/run/media/someone-else/Stick/tool",
                                "/mnt/data/tool", "/media/Stick/tool"}) {
        test::writeFile(entry, DesktopFixture::entryText("Tool", program));
        EXPECT_EQ(OrphanFinder::missingAutostartProgram(entry, apps, live), std::nullopt) << program;
    }
}

TEST_F(OrphanFinderTest, AFlatpakOfAnyInstallationIsInstalled) {
    // Laid out by hand outside the installations the fixture set up, so this application can be
    // found only through the `Path=` in the file below.
    tree().folder("sdcard/flatpak/app/org.example.Sd/current/active/files");
    tree().fileWithContent(
        "etc/flatpak/installations.d/sdcard.conf",
        "[Installation \"sdcard\"]\nPath=" + dir / "sdcard/flatpak" + "\nDisplayName=SD card\n");
    folder(".var/app/org.example.Sd", 40 * 24h);
    // The contrast: it shows that the folder of the SD card's application is spared because it is
    // installed, and not because the search found nothing at all.
    folder(".var/app/org.example.Gone", 40 * 24h);

    EXPECT_EQ(foundPaths(), std::vector<std::string>{home + "/.var/app/org.example.Gone"});
}

TEST(OrphanFinderRulesTest, TheConfiguredFlatpakInstallations) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    // Spaces around `=` are dropped, and paths are standardised: `/opt/flatpak-extra/` loses its
    // slash and `/srv/../data/flatpak` becomes `/data/flatpak`. The same path in `b.conf` is
    // therefore a duplicate. A `Path=` in a group that is no installation does not count.
    tree.fileWithContent("a.conf",
                         "# more room\n[Installation \"extra\"]\nPath = /opt/flatpak-extra/\nPriority=10\n"
                         "[Installation \"other\"]\nPath=/srv/../data/flatpak\n");
    tree.fileWithContent("b.conf",
                         "[Installation \"again\"]\nPath=/opt/flatpak-extra\n[Other]\nPath=/not/this\n"
                         "[Installation \"relative\"]\nPath=relative/flatpak\n");
    tree.fileWithContent("notes.txt", "[Installation \"x\"]\nPath=/not/a/conf\n");

    // The order is that of the file names and, within a file, that of the groups. The paths need
    // not exist to be returned.
    EXPECT_EQ(OrphanFinder::configuredFlatpakInstallations(dir.path()),
              (std::vector<std::string>{"/opt/flatpak-extra", "/data/flatpak"}));
    EXPECT_TRUE(OrphanFinder::configuredFlatpakInstallations(dir / "missing").empty());
}

TEST_F(OrphanFinderTest, AServicesProgramIsItsFirstExecStart) {
    struct Case {
        const char* text;
        std::optional<std::string> program;
    };
    // Whatever cannot be read for certain gives no program, so a service is not called orphaned by
    // mistake: an unclosed quote, a command continued on the next line although `/usr/bin/a` is
    // already legible, or a `%i`, whose value depends on the unit's instance.
    const Case cases[] = {
        {"[Service]\nExecStart=/usr/bin/a -x\nExecStart=/usr/bin/b\n", "/usr/bin/a"},
        {"[Service]\n  ExecStart = @/usr/bin/a name\n", "/usr/bin/a"},
        {"[Service]\nExecStart=\"/opt/my tool/a\" x\n", "/opt/my tool/a"},
        {"[Service]\nExecStart=\"/opt/unterminated\n", std::nullopt},
        {"[Service]\nExecStart=/usr/bin/a \\\n  --more\n", std::nullopt},
        {"[Service]\nExecStart=\n", std::nullopt},
        {"[Service]\n# ExecStart=/usr/bin/a\n", std::nullopt},
        {"[Service]\nExecStart=/usr/bin/%i\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(OrphanFinder::serviceProgram(c.text), c.program) << c.text;
}

TEST_F(OrphanFinderTest, FindSortsBothKindsByPathAndStillOrphanedDropsReinstalledOnes) {
    folder(".var/app/com.vendor.b", 40 * 24h);
    folder(".config/com.vendor.a", 40 * 24h);
    folder(".cache/com.vendor.c", 40 * 24h);
    file(".config/autostart/agent.desktop", DesktopFixture::entryText("Agent", dir / "gone"));

    const std::vector<Candidate> found = OrphanFinder::find(home, environment).value;

    std::vector<std::string> paths;
    for (const Candidate& c : found) paths.push_back(c.path);
    // The autostart entry stands between two data folders, so the sort must run over both kinds
    // together rather than over each in turn.
    EXPECT_EQ(paths, (std::vector<std::string>{
                         dir / "home/.cache/com.vendor.c", dir / "home/.config/autostart/agent.desktop",
                         dir / "home/.config/com.vendor.a", dir / "home/.var/app/com.vendor.b"}));
    // The lines below index up to `found[3]`, so the test has to end here if fewer were found.
    ASSERT_EQ(found.size(), 4u);

    // The Flatpak came back, and an entry now claims the config folder.
    desktop.flatpak("com.vendor.b", "B", true, "1.0");
    // `environment` itself is unchanged; `stillOrphaned` has to read the installed applications
    // from disk again to learn of this entry and the Flatpak.
    desktop.userEntry("com.vendor.a.desktop", DesktopFixture::entryText("A", "/bin/true"));
    std::vector<Candidate> confirmed{found[3], found[2], found[0]};
    // The extra `.` makes the text differ from the path a new search reports, so the two match
    // only after standardising.
    confirmed[2].path = dir / "home/./.cache/com.vendor.c";

    const std::vector<Candidate> kept = OrphanFinder::stillOrphaned(confirmed, home, environment);

    ASSERT_EQ(kept.size(), 1u);
    // The candidate comes back as it was handed in, with its unusual path, and not replaced by the
    // one from the new search.
    EXPECT_EQ(kept[0], confirmed[2]);
}

TEST_F(OrphanFinderTest, AStoppedSearchFindsNothingMore) {
    folder(".config/com.vendor.one", 40 * 24h);
    folder(".config/com.vendor.two", 40 * 24h);
    file(".config/autostart/agent.desktop", DesktopFixture::entryText("Agent", dir / "gone"));
    std::stop_source stop;
    stop.request_stop();

    const auto stopped = OrphanFinder::find(home, environment, stop.get_token());
    EXPECT_TRUE(stopped.value.empty());
    EXPECT_TRUE(stopped.stopped);
    // Two folders and one entry: the same home without a stop gives results, so the empty list
    // above came from the stop. The entry was written just now and still counts, since the minimum
    // age concerns data folders and not startup items.
    EXPECT_EQ(OrphanFinder::find(home, environment).value.size(), 3u);
}

TEST_F(OrphanFinderTest, AStopFromTheProgressSinkEndsALargeSearchEarly) {
    for (int i = 0; i < 300; ++i) folder(".cache/com.vendor.app" + std::to_string(i), 40 * 24h);

    // The limits of 50 below leave room for items handled between the request to stop and the next
    // check for it, while staying far from 300.
    test::StopAfterItems progress(5);
    const auto stopped = OrphanFinder::find(home, environment, progress.control());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_LT(stopped.value.size(), 50u);
    EXPECT_LT(progress.snapshot().items, 50);
    // The total covers the data folders' entries and is complete even though the search ended
    // early.
    EXPECT_GE(progress.snapshot().totalItems, 300);
    EXPECT_EQ(OrphanFinder::find(home, environment).value.size(), 300u);
}

TEST(OrphanFinderRulesTest, IdentifierPrefixesAndShape) {
    EXPECT_EQ(OrphanFinder::identifierPrefixes("com.example.app.helper"),
              (std::vector<std::string>{"com.example.app.helper", "com.example.app", "com.example"}));
    // The cut is purely textual: `a..b` loses its last part and becomes `a.`; the next cut would
    // leave `a`, a single part, so it ends there.
    EXPECT_EQ(OrphanFinder::identifierPrefixes("a..b"), (std::vector<std::string>{"a..b", "a."}));
    EXPECT_TRUE(OrphanFinder::identifierPrefixes("nodots").empty());

    // `com.example` and `node.js` have too few parts, `com..app` and `com.example.app.` contain an
    // empty one, `c0m` has a digit in the first part, and `exa mple` holds a space.
    const std::pair<const char*, bool> shapes[] = {
        {"com.example.app", true},   {"io.github.some-one.App_2", true},
        {"com.example", false},      {"node.js", false},
        {"gtk-3.0", false},          {"1.2.3", false},
        {"com.example.42", false},   {"Slack", false},
        {"com..app", false},         {"c0m.example.app", false},
        {"com.exa mple.app", false}, {"com.example.app.", false},
    };
    for (const auto& [name, looks] : shapes)
        EXPECT_EQ(OrphanFinder::looksLikeReverseDnsName(name), looks) << name;
}

}  // namespace
}  // namespace novra
