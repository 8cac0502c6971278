/*
 * Runs the capability probe against small machines built in temporary folders and compares its
 * verdicts, samples and report text with literal expectations. One fixture fills a fake laptop
 * with kernel files and folders; other tests use nearly bare roots, a run without rights or a
 * second language to reach the remaining verdicts. The test class redirects the resource folder
 * and the language, which are process-wide, and resets both afterwards. Several tests address
 * results by position, so a check added, dropped or moved in the probe shifts the expected lists,
 * indexes and totals here.
 */
#include "app/access/probe/capability_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/language/language_bundle.h"
#include "app/core/language/localized.h"
#include "platform/env/sandbox.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/proc_fixture.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Outcome = CapabilityProbe::Outcome;
using test::FixtureTree;
using test::TempDir;

// `std::getline` keeps the empty line inside the report but yields nothing for a line feed at the
// very end: "a" and "a\n" both give one line. A caller that cares about the ending has to look at
// the text itself.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A laptop on mains power below a temporary root: every kernel file the checks read, a home folder with a
// settings folder, an empty cache folder and no data folder, one desktop entry, the package manager's
// download folder, Snap but neither Flatpak nor Homebrew.
struct FixtureLaptop {
    // Must stay declared before `tree`, which is built from its path: members are initialized in
    // declaration order.
    TempDir root;
    FixtureTree tree{root.path()};

    FixtureLaptop() {
        const std::string& r = root.path();
        test::writeKernelFile(r, "proc/stat",
                              "cpu  10 0 10 80 0 0 0 0 0 0\ncpu0 5 0 5 40 0 0 0 0 0 0\n"
                              "cpu1 5 0 5 40 0 0 0 0 0 0\nbtime 1700000000\n");
        // Swap is 2097152 kB / 1024 = 2048 MB. The memory sample follows MemFree, not
        // MemAvailable, and counts pages: 4096000 * 1024 / 4096 = 1024000 where a page has 4096
        // bytes.
        test::writeKernelFile(r, "proc/meminfo",
                              "MemTotal: 16000000 kB\nMemFree: 4096000 kB\nMemAvailable: 9000000 kB\n"
                              "SwapTotal: 2097152 kB\nSwapFree: 2097152 kB\n");
        test::writeKernelFile(r, "proc/pressure/memory",
                              "some avg10=12.50 avg60=3.00 avg300=1.00 total=12345\n"
                              "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
        // 2.125 is exact in binary, so printing two decimals meets a true tie, which goes to the
        // even digit: the report shows 2.12, not 2.13.
        test::writeKernelFile(r, "proc/loadavg", "0.5 1.25 2.125 3/456 7890\n");
        // Thermal files hold thousandths of a degree: 45 °C here against a passive trip point at
        // 90 °C, which the report calls nominal.
        test::writeKernelFile(r, "sys/class/thermal/thermal_zone0/temp", "45000\n");
        test::writeKernelFile(r, "sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
        test::writeKernelFile(r, "sys/class/thermal/thermal_zone0/trip_point_0_temp", "90000\n");
        test::writeKernelFile(r, "sys/class/power_supply/AC/type", "Mains\n");
        test::writeKernelFile(r, "sys/class/power_supply/AC/online", "1\n");
        test::writeKernelFile(r, "sys/class/power_supply/BAT0/type", "Battery\n");
        test::writeKernelFile(r, "sys/class/power_supply/BAT0/status", "Charging\n");
        // 57 of 100: a fraction whose product with 100 falls a hair short of 57 in binary.
        test::writeKernelFile(r, "sys/class/power_supply/BAT0/energy_now", "57000000\n");
        test::writeKernelFile(r, "sys/class/power_supply/BAT0/energy_full", "100000000\n");
        // The loopback counters are large on purpose of contrast: adding them would raise both
        // samples by about 953 MB. With eth0 alone they are 3145728000 / 1048576 = 3000 MB in and
        // 104857600 / 1048576 = 100 MB out.
        test::writeKernelFile(r, "proc/net/dev",
                              "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n"
                              "    lo: 999999999 1 0 0 0 0 0 0 999999999 1 0 0 0 0 0 0\n"
                              "  eth0: 3145728000 10 0 0 0 0 0 0 104857600 20 0 0 0 0 0 0\n");
        // The third number after the device name counts sectors read, in units of 512 bytes:
        // 4194304 * 512 / 1048576 = 2048 MB.
        test::writeKernelFile(r, "proc/diskstats",
                              " 259       0 nvme0n1 120 3 4194304 50 10 0 80 0 0 60 60\n");
        tree.folder("sys/block/nvme0n1");
        test::writeProcess(r, 1, "systemd", 100, 50);
        // Of the two processes only this one, owned by the user running the test and placed in an
        // application scope, is counted as an open app. Process 1 serves the per-process CPU
        // check.
        test::writeUserProcess(r,
                               {.pid = 4242,
                                .uid = ::getuid(),
                                .executable = "/opt/notes/notes",
                                .cgroup = "0::/user.slice/app.slice/app-gnome-org.example.Notes-8.scope\n"});
        // The home row expects 4 entries: notes.txt, Documents, .config and .cache. Hidden names
        // count, and nested ones such as .config/novra do not.
        tree.fileWithContent("home/notes.txt", "x");
        tree.folder("home/Documents");
        tree.folder("home/.config/novra");
        tree.folder("home/.cache");
        tree.fileWithContent("usr/share/applications/editor.desktop", "[Desktop Entry]\n");
        // One path feeds two rows: /var/cache lists "apt" and its archives folder lists "partial",
        // so each reports 1 entry.
        tree.folder("var/cache/apt/archives/partial");
        tree.folder("snap/core");
    }

    // Points Homebrew at a path that does not exist below the root. Without this override the
    // probe would ask for the real machine's prefix, and an installed Homebrew could add a row to
    // the expected twenty.
    CapabilityProbe::Report run() const {
        return CapabilityProbe::run(
            {.homeURL = root / "home"},
            {.root = root.path(), .homebrewPrefix = [this] { return root / "opt/homebrew"; }});
    }
};

class CapabilityProbeTest : public ::testing::Test {
protected:
    // Every lookup finds no table, so titles are their English keys.
    void SetUp() override { setMainResourceDirectoryForTesting(resources_.path()); }
    // Both settings outlive a test, so leaving them would leak a language or a temporary folder
    // into the next one. `resources_` is destroyed after this runs, so the redirection ends while
    // its folder object still exists.
    void TearDown() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    TempDir resources_;
};

TEST_F(CapabilityProbeTest, TextReportOfAFixtureLaptop) {
    const FixtureLaptop laptop;
    const CapabilityProbe::Report report = laptop.run();
    const std::string home = laptop.root / "home";
    // Values that depend on the host are computed instead of written out: the sandbox state, which
    // the fixture root does not influence, the page size and the temporary home path. System
    // folders appear without the fixture root, as they would on a real machine.
    const std::vector<std::string> expected = {
        "Novra — capability probe",
        std::string("sandboxed: ") + (isSandboxed() ? "true" : "false"),
        "",
        "[WORKS] CPU per core (/proc/stat) — 2 cores",
        "[WORKS] Memory (/proc/meminfo) — free " +
            std::to_string(4096000ULL * 1024 / ::sysconf(_SC_PAGESIZE)) + " pages",
        "[WORKS] Memory pressure (/proc/pressure/memory) — warning",
        "[WORKS] Swap (/proc/meminfo SwapTotal) — total 2048 MB",
        "[WORKS] Uptime (/proc/stat btime) — boot 2023-11-14T22:13:20Z",
        "[WORKS] Load average (/proc/loadavg) — 0.50 1.25 2.12",
        "[WORKS] Thermal pressure (/sys/class/thermal) — nominal",
        "[WORKS] Battery (/sys/class/power_supply) — 57% · AC true",
        "[WORKS] Network counters (/proc/net/dev) — in 3000 MB · out 100 MB",
        "[WORKS] Disk I/O (/proc/diskstats) — read 2048 MB",
        "[WORKS] Per-process CPU (/proc/1/stat) — readable",
        "[WORKS] Open apps (/proc/*/cgroup) — 1 apps",
        "[WORKS] Home folder (" + home + ") — 4 entries",
        "[WORKS] Settings folder (" + home + "/.config) — 1 entries",
        "[DEGRADED] Cache folder (" + home + "/.cache) — 0 entries",
        "[NOTAPPLICABLE] Data folder (" + home + "/.local/share)",
        "[WORKS] Installed applications (/usr/share/applications) — 1 entries",
        "[WORKS] System caches (/var/cache) — 1 entries",
        "[WORKS] Package downloads (/var/cache/apt/archives) — 1 entries",
        "[WORKS] Snap applications (/snap) — 1 entries",
    };
    const std::string text = report.textReport();
    EXPECT_EQ(linesOf(text), expected);
    // `linesOf` cannot see a trailing line feed, so the ending is checked on the raw text.
    EXPECT_NE(text.back(), '\n');

    const std::vector<std::string> ids = {
        "cpu.percore",    "memory",          "memory.pressure", "swap",        "uptime",
        "loadavg",        "thermal",         "battery",         "network",     "disk.io",
        "cpu.perprocess", "apps.open",       "fs.home",         "fs.config",   "fs.cache",
        "fs.data",        "fs.applications", "fs.systemCaches", "fs.packages", "fs.snap"};
    // Stops the test on a length mismatch, since the loop below indexes both lists.
    ASSERT_EQ(report.results.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(report.results[i].id, ids[i]);
    // Twenty rows less the empty cache folder (degraded) and the missing data folder (not
    // applicable).
    EXPECT_EQ(report.worksCount(), 18u);
    EXPECT_EQ(report.blockedCount(), 0u);
}

// Shows that absence has several verdicts: a missing kernel file blocks its reading, a missing
// battery or folder is not applicable, and an empty home folder is degraded. Error number 2 is
// ENOENT; some blocked readings carry no sample at all.
TEST_F(CapabilityProbeTest, AnEmptyMachineBlocksTheReadingsWithTheirErrorNumbers) {
    // A desktop without battery, pressure accounting, thermal zones or disks, an empty home folder, none
    // of the system's folders, and a file where Homebrew would be.
    TempDir root;
    FixtureTree tree(root.path());
    tree.folder("home");
    tree.fileWithContent("opt/homebrew", "not a folder");
    const auto report =
        CapabilityProbe::run({.homeURL = root / "home"},
                             {.root = root.path(), .homebrewPrefix = [&] { return root / "opt/homebrew"; }});

    struct Expected {
        Outcome outcome;
        std::optional<std::string> sample;
    };
    const std::vector<Expected> expected = {
        {Outcome::blocked, "errno 2"},           // cpu.percore
        {Outcome::blocked, "errno 2"},           // memory
        {Outcome::blocked, std::nullopt},        // memory.pressure
        {Outcome::blocked, std::nullopt},        // swap
        {Outcome::blocked, std::nullopt},        // uptime
        {Outcome::blocked, std::nullopt},        // loadavg
        {Outcome::works, "unknown"},             // thermal
        {Outcome::notApplicable, std::nullopt},  // battery
        {Outcome::blocked, std::nullopt},        // network
        {Outcome::blocked, "errno 2"},           // disk.io
        {Outcome::blocked, "errno 2"},           // cpu.perprocess
        {Outcome::degraded, "0 apps"},           // apps.open
        {Outcome::degraded, "0 entries"},        // fs.home
        {Outcome::notApplicable, std::nullopt},  // fs.config: no such folder, so no error either
        {Outcome::notApplicable, std::nullopt},  // fs.cache
        {Outcome::notApplicable, std::nullopt},  // fs.data
        {Outcome::notApplicable, std::nullopt},  // fs.applications
        {Outcome::notApplicable, std::nullopt},  // fs.systemCaches
        {Outcome::notApplicable, std::nullopt},  // fs.packages
        // No Flatpak, Snap or Homebrew row: a file where Homebrew would be is no Homebrew folder.
    };
    // The length also proves that no optional folder added a row: twelve readings and seven
    // folders make nineteen.
    ASSERT_EQ(report.results.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report.results[i].outcome, expected[i].outcome) << report.results[i].id;
        EXPECT_EQ(report.results[i].sample, expected[i].sample) << report.results[i].id;
    }
    // Only the thermal check works, with the sample "unknown". Nine are blocked, and the other
    // nine, degraded or not applicable, enter neither count.
    EXPECT_EQ(report.worksCount(), 1u);
    EXPECT_EQ(report.blockedCount(), 9u);
}

// Both files can be read but hold nothing usable: a total "cpu" line without a numbered core, and
// a loop device instead of a disk. No system call failed, so there is no error number to show.
TEST_F(CapabilityProbeTest, StatsThatHoldNoProcessorOrDiskAreDegradedOrBlockedWithoutAnError) {
    TempDir root;
    test::writeKernelFile(root.path(), "proc/stat", "cpu  10 0 10 80 0 0 0 0 0 0\nbtime 1700000000\n");
    test::writeKernelFile(root.path(), "proc/diskstats", "   7       0 loop0 90 0 4000 10 0 0 0 0 0 10 10\n");
    // No Homebrew override is given, so the host's prefix may add a row at the end. That does not
    // matter here, as only positions 0 (`cpu.percore`) and 9 (`disk.io`) are read.
    const auto report = CapabilityProbe::run({.homeURL = root.path()}, {.root = root.path()});
    EXPECT_EQ(report.results[0].outcome, Outcome::degraded);
    EXPECT_EQ(report.results[0].sample, "0 cores");
    EXPECT_EQ(report.results[9].outcome, Outcome::blocked);
    EXPECT_EQ(report.results[9].sample, std::nullopt);
}

// Permission verdicts need a user whom the file modes really bind, because root passes mode
// checks. The folders are therefore made first, by the test's own user, and probed as nobody; mode
// 0700 then shuts the probe out.
TEST_F(CapabilityProbeTest, FoldersAndHomebrewAsAUserWithoutRights) {
    TempDir root;
    // The temporary root itself has to let other users through, or even the shared folder would be
    // out of reach.
    root.allowOthers();
    FixtureTree tree(root.path());
    tree.folder("private", 0700);
    tree.fileWithContent("shared/readme", "x");
    tree.folder("brew/readonly/Cellar");
    tree.folder("brew/closed", 0700);
    tree.folder("brew/open", 0777);

    EXPECT_TRUE(test::runAsNobody([&] {
        // Error 13 is EACCES: the folder exists but cannot be listed, unlike a missing one, which
        // would be not applicable.
        EXPECT_EQ(CapabilityProbe::folderCheck("fs.x", "Home folder", "api", root / "private"),
                  (CapabilityProbe::Result{"fs.x", "Home folder", "api", Outcome::blocked, "error 13"}));
        EXPECT_EQ(CapabilityProbe::folderCheck("fs.x", "Home folder", "api", root / "shared"),
                  (CapabilityProbe::Result{"fs.x", "Home folder", "api", Outcome::works, "1 entries"}));

        struct Case {
            const char* folder;
            Outcome outcome;
            const char* sample;
        };
        // Homebrew is judged by access and not by content: `brew/open` is empty and still works,
        // whereas `folderCheck` would call an empty folder degraded.
        const Case cases[] = {
            {"brew/open", Outcome::works, "readable true · writable true"},
            {"brew/readonly", Outcome::degraded, "readable true · writable false"},
            {"brew/closed", Outcome::blocked, "readable false · writable false"},
        };
        for (const Case& c : cases) {
            const std::string prefix = root / c.folder;
            const auto report =
                CapabilityProbe::run({.homeURL = root / "shared"},
                                     {.root = root.path(), .homebrewPrefix = [&] { return prefix; }});
            // Homebrew is the last row whenever it is present, so `back()` finds it however many
            // optional folders come before it.
            const auto& homebrew = report.results.back();
            EXPECT_EQ(homebrew.api, prefix);
            EXPECT_EQ(homebrew.outcome, c.outcome) << c.folder;
            EXPECT_EQ(homebrew.sample, c.sample) << c.folder;
        }
    }));
}

TEST_F(CapabilityProbeTest, AnotherLanguageTranslatesOnlyTheCheckNames) {
    std::filesystem::create_directories(resources_ / "en.lproj");
    // The English table is empty, so English titles fall back to their keys. The German one has
    // just three entries, which makes all other texts fall back too.
    std::ofstream(resources_ / "en.lproj/Localizable.json") << "{}";
    std::filesystem::create_directories(resources_ / "de.lproj");
    std::ofstream(resources_ / "de.lproj/Localizable.json")
        << R"({"CPU per core": "CPU je Kern", "Blocked": "Blockiert", "Not applicable": "Nicht zutreffend"})";
    applyLanguageBundle(AppLanguage::de);

    // Both runs share one laptop because folder rows contain its temporary path; two laptops would
    // differ in those lines for reasons unrelated to language.
    const FixtureLaptop laptop;
    const auto german = linesOf(laptop.run().textReport());
    applyLanguageBundle(AppLanguage::en);
    const auto english = linesOf(laptop.run().textReport());

    ASSERT_EQ(german.size(), 23u);
    ASSERT_EQ(english.size(), 23u);
    // The heading, the sandbox line and the empty line are not translated.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(german[i], english[i]);
    EXPECT_EQ(german[3], "[WORKS] CPU je Kern (/proc/stat) — 2 cores");
    EXPECT_EQ(english[3], "[WORKS] CPU per core (/proc/stat) — 2 cores");
    // Includes the "[NOTAPPLICABLE]" data folder row: its tag stays the same although the German
    // table translates "Not applicable", because the report prints a fixed tag and not the
    // localized title.
    for (std::size_t i = 4; i < english.size(); ++i) EXPECT_EQ(german[i], english[i]);

    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(CapabilityProbe::localizedTitle(Outcome::blocked), "Blockiert");
    EXPECT_EQ(CapabilityProbe::localizedTitle(Outcome::notApplicable), "Nicht zutreffend");
    // "Works" is missing from the German table, so the key itself comes back.
    EXPECT_EQ(CapabilityProbe::localizedTitle(Outcome::works), "Works");
}

// Titles come out as their English keys here because the redirected resource folder is empty, so
// each one can be looked up in the real table and must map to itself.
TEST_F(CapabilityProbeTest, EveryTextIsInTheShippedEnglishTables) {
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    // The shipped tables are found through the environment, so an unset or empty variable fails
    // the test instead of skipping it.
    ASSERT_TRUE(source && *source);
    const auto english = LanguageBundle::load(std::string(source) + "/resources/en.lproj");
    std::vector<std::string> texts;
    // The loop keeps the temporary report alive through its `results` member. The laptop is gone
    // by the first pass, which is fine because results own their strings.
    for (const auto& result : FixtureLaptop().run().results) texts.push_back(result.title);
    for (Outcome outcome : {Outcome::works, Outcome::degraded, Outcome::blocked, Outcome::notApplicable})
        texts.push_back(CapabilityProbe::localizedTitle(outcome));
    for (const std::string& text : texts) EXPECT_EQ(english->text(text), text);
}

}  // namespace
}  // namespace novra
