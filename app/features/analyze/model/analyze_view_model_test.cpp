/*
 * Exercises the view model behind the disk analyzer on real files that each test builds, covering
 * the overview of root folders, folder listings, the large file search, selection and moves to the
 * Trash. A test makes a model through the fixture, often with an AnalyzeSources whose functions
 * count, hold, fake or fail the walking, searching or moving. It then starts an action and runs
 * the Qt event loop until the matching loading flag falls, because results reach the model through
 * events. A move needs configure with a history store first, then a request, a confirmation and a
 * wait for its end. Sizes are compared with fresh measurements or with an independent count of the
 * rows.
 */
#include "app/features/analyze/model/analyze_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "app/core/removal/removal_run.h"
#include "app/core/text/localized_compare.h"
#include "app/engines/scan_errors.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "app/features/analyze/model/analyze_test_fixture.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/text/localized_text.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/held_run_progress.h"

namespace novra {
namespace {

using test::processEventsUntil;
// Decimal gigabyte, 1,000,000,000 bytes. The LL suffix makes the whole product 64-bit, so it does
// not depend on the width of int.
constexpr std::int64_t kAnalyzeGB = 1000LL * 1000 * 1000;

// Gives the suite its name; the places, the history, the sound recorder and the helpers that the
// tests use come from the shared fixture.
class AnalyzeViewModelTest : public test::AnalyzeFixture {};

// Makes a readable folder row with a fresh id and no file identity. Only the path and the size
// differ between rows, so a sorting test depends on nothing else; no size stands for a folder
// whose size is unknown.
AnalyzeEntry analyzeEntry(const std::string& url, std::optional<std::int64_t> bytes) {
    return {Uuid::random(), url, true, bytes, true, {}};
}

// Reduces rows to the last component of their paths, in the order given, so that an expected order
// can be written as a list of short names.
std::vector<std::string> analyzeNames(const std::vector<AnalyzeEntry>& entries) {
    std::vector<std::string> result;
    for (const AnalyzeEntry& e : entries) result.push_back(std::filesystem::path(e.url).filename().string());
    return result;
}

TEST_F(AnalyzeViewModelTest, TheDefaultRootsAreTheHomeTheSoftwareFoldersAndTheVolumesThatExist) {
    // Of the four places named below, only "usr" and "media/ana/Backup" are created. The other two
    // are offered to the model but must not come back as roots.
    std::filesystem::create_directories(dir / "usr");
    std::filesystem::create_directories(dir / "media/ana/Backup");
    Model::OverviewPlaces places;
    places.softwareFolders = {(dir / "usr"), (dir / "opt")};
    places.volumes = {(dir / "media/ana/Backup"), (dir / "media/ana/Gone")};
    const std::vector<Model::OverviewRoot> roots = Model::defaultOverviewRoots(home, places);
    // No region for a folder that is not there: the missing "opt" and "Gone" have none.
    const std::vector<std::tuple<QString, std::string, std::optional<QString>>> expected = {
        {"Home folder", home, std::nullopt},
        {"System software", (dir / "usr"), QString::fromStdString((dir / "usr"))},
        {"Backup", (dir / "media/ana/Backup"), QString::fromStdString((dir / "media/ana/Backup"))}};
    // Has to stop the test on a mismatch, because the loop indexes both lists by the expected
    // count and would read past the end of a shorter result.
    ASSERT_EQ(roots.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(roots[i].title, std::get<0>(expected[i]));
        EXPECT_EQ(roots[i].url, std::get<1>(expected[i]));
        EXPECT_EQ(roots[i].displayPath, std::get<2>(expected[i]));
        // Building the roots measures nothing, so each one starts as pending until an overview
        // load.
        EXPECT_EQ(roots[i].measurement.kind, Kind::pending);
    }
}

TEST_F(AnalyzeViewModelTest, ANewModelStartsAtTheHomeRootAndStartsNothing) {
    Model& m = makeModel();
    ASSERT_FALSE(m.overviewRoots().empty());
    EXPECT_EQ(m.overviewRoots()[0].url, home);
    for (const Model::OverviewRoot& root : m.overviewRoots())
        EXPECT_TRUE(std::filesystem::is_directory(root.url)) << root.url;
    EXPECT_TRUE(m.pathStack().empty());
    EXPECT_EQ(m.sortOrder(), Model::EntrySortOrder::size);
    EXPECT_EQ(m.largeFilesThreshold(), Model::LargeFilesThreshold::mb100);
    // With nothing listed, the largest entry size is 1 and not 0, so it can serve as a divisor for
    // a row's share even when there are no rows.
    EXPECT_EQ(m.maxEntryBytes(), 1);
    EXPECT_FALSE(m.isLoadingOverview());
    m.configure(history);
    const auto store = m.activityStore();
    // Configuring again with the same history must keep the store object made the first time, so
    // whoever already holds it goes on seeing the same one.
    m.configure(history);
    EXPECT_EQ(m.activityStore(), store);
    EXPECT_EQ(m.folderTitle(home), "Home folder");
    // The trailing slash has to be ignored. Taken literally, the last component of this path would
    // be empty and the folder would have no title.
    EXPECT_EQ(m.folderTitle(home + "/Projects/"), "Projects");
}

TEST_F(AnalyzeViewModelTest, EntriesSortBySizeWithUnknownLastAndByNameAsAFileBrowserDoes) {
    // Equal sizes come by name, in whatever order the listing delivered them: at the top, between other
    // sizes and among the unknown ones at the end.
    const std::vector<AnalyzeEntry> bySize = {analyzeEntry("/f/z", std::nullopt),
                                              analyzeEntry("/f/a", std::nullopt),
                                              analyzeEntry("/f/b", 0),
                                              analyzeEntry("/f/d", 5),
                                              analyzeEntry("/f/f", 2),
                                              analyzeEntry("/f/c", 5),
                                              analyzeEntry("/f/g", 3),
                                              analyzeEntry("/f/e", 2)};
    // Both 5s come first as c, d, then 3 as g, then both 2s as e, f. A known size of 0 (b) still
    // ranks above the unknown sizes, which end the list as a, z.
    EXPECT_EQ(analyzeNames(Model::sorted(bySize, Model::EntrySortOrder::size)),
              (std::vector<std::string>{"c", "d", "g", "e", "f", "b", "a", "z"}));
    // A plain byte comparison would put "Folder 10" before "Folder 9" and the capitals before
    // "alpha". The expected order needs digits read as numbers and case left out of the first
    // comparison.
    const std::vector<AnalyzeEntry> byName = {analyzeEntry("/f/Folder 10", 1), analyzeEntry("/f/folder 2", 1),
                                              analyzeEntry("/f/Folder 9", 1), analyzeEntry("/f/alpha", 1)};
    EXPECT_EQ(analyzeNames(Model::sorted(byName, Model::EntrySortOrder::name)),
              (std::vector<std::string>{"alpha", "folder 2", "Folder 9", "Folder 10"}));
}

TEST_F(AnalyzeViewModelTest, EntriesOfEqualSizeKeepTheComparatorsOrderOfNames) {
    // Names in several scripts, cases, accents and digit runs: a few by hand, then a folder large enough to
    // be sorted in parts, against one stable sort by the comparator itself.
    const auto sortedNames = [](const std::vector<std::string>& names, Model::EntrySortOrder order) {
        // All rows get the same size of 7, so sorting by size has to fall back on names throughout
        // and must give the same result as sorting by name.
        std::vector<AnalyzeEntry> entries;
        for (const std::string& name : names) entries.push_back(analyzeEntry("/f/" + name, 7));
        return analyzeNames(Model::sorted(std::move(entries), order));
    };
    // Mixes case, accents and numbers. The names that differ only in case, "File2" with "file2"
    // and "ete" with "Ete", are expected in the order they stand here, and "file10" comes after
    // both forms of "file2".
    const std::vector<std::string> few = {"file10", "File2", "\xC3\xA9t\xC3\xA9", "ete", "file2", "Ete"};
    for (const auto order : {Model::EntrySortOrder::size, Model::EntrySortOrder::name})
        EXPECT_EQ(sortedNames(few, order),
                  (std::vector<std::string>{"ete", "Ete", "\xC3\xA9t\xC3\xA9", "File2", "file2", "file10"}));

    const char* const stems[] = {"file",
                                 "File",
                                 "FILE",
                                 "\xC3\xA9t\xC3\xA9",
                                 "ete",
                                 "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB",
                                 "\xE6\x96\x87\xE4\xBB\xB6",
                                 "\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF",
                                 "IMG_",
                                 ".hidden"};
    std::vector<AnalyzeEntry> many;
    // Ten stems times 600 numbers, passed through three times, make the 18,000 rows. For i = 12347
    // the stem is index 7, the number is 1234 % 600 = 34, and 34 % 3 = 1 picks 8192 bytes.
    for (int i = 0; i < 18000; ++i) {
        // Three sizes, so most entries share theirs; names equal but for case, and each name three times
        // (they keep the order they came in).
        const int number = (i / 10) % 600;
        many.push_back(analyzeEntry("/f/" + std::string(stems[i % 10]) + std::to_string(number),
                                    std::vector<std::int64_t>{4096, 8192, 0}[number % 3]));
    }
    const LocalizedComparator comparator(LocalizedComparator::Kind::standard);
    const auto name = [](const AnalyzeEntry& entry) {
        return std::filesystem::path(entry.url).filename().string();
    };
    // The reference order is made here with std::stable_sort and the comparator directly. Any
    // faster way of sorting inside the model has to match it, including the order of rows that
    // compare as equal.
    std::vector<AnalyzeEntry> bySize = many;
    std::stable_sort(bySize.begin(), bySize.end(), [&](const AnalyzeEntry& a, const AnalyzeEntry& b) {
        // An empty optional compares lower than any value, so this descending test would also put
        // unknown sizes last, although every row here has a size.
        if (a.allocatedBytes != b.allocatedBytes) return a.allocatedBytes > b.allocatedBytes;
        return comparator.less(name(a), name(b));
    });
    EXPECT_TRUE(Model::sorted(many, Model::EntrySortOrder::size) == bySize);
    std::vector<AnalyzeEntry> byName = many;
    std::stable_sort(byName.begin(), byName.end(), [&](const AnalyzeEntry& a, const AnalyzeEntry& b) {
        return comparator.less(name(a), name(b));
    });
    EXPECT_TRUE(Model::sorted(many, Model::EntrySortOrder::name) == byName);
}

TEST_F(AnalyzeViewModelTest, TheOverviewTotalLeavesOutARootInsideAMeasuredRoot) {
    // One row of the table: the state of the home root, the total expected from it, and whether
    // the other three roots are measured at all.
    struct Case {
        Kind homeKind;
        std::optional<std::int64_t> total;
        bool anyMeasured = true;
    };
    // With the home measured, its 10 GB already include the 3 GB Library inside it: 10 + 20 + 5 =
    // 35. With the home still measuring or unreadable, Library counts for itself: 3 + 20 + 5 = 28.
    // With nothing measured there is no total, which is not the same as a total of 0.
    const std::vector<Case> cases = {{Kind::measured, 35 * kAnalyzeGB},
                                     {Kind::measuring, 28 * kAnalyzeGB},
                                     {Kind::unreadable, 28 * kAnalyzeGB},
                                     {Kind::pending, std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.homeKind));
        const Kind other = c.anyMeasured ? Kind::measured : Kind::pending;
        Model& m = makeModel(std::vector<Model::OverviewRoot>{
            root(home, c.homeKind, 10 * kAnalyzeGB), root(home + "/Library", other, 3 * kAnalyzeGB),
            root("/Applications", other, 20 * kAnalyzeGB), root("/Library", other, 5 * kAnalyzeGB)});
        EXPECT_EQ(m.overviewMeasuredBytes(), c.total);
    }
}

TEST_F(AnalyzeViewModelTest, ARootsFractionIsItsShareOfTheLargestMeasuredRoot) {
    // The largest measured root is 400, so 100 gives 100 / 400 = 0.25. The 900 belongs to a root
    // still being measured: it neither becomes the maximum nor gets a share of its own.
    Model& m = makeModel(std::vector<Model::OverviewRoot>{
        root("/a", Kind::measured, 400), root("/b", Kind::measured, 100), root("/c", Kind::measured, 0),
        root("/d", Kind::measuring, 900), root("/e")});
    const std::vector<double> fractions = {1.0, 0.25, 0, 0, 0};
    for (std::size_t i = 0; i < fractions.size(); ++i)
        EXPECT_DOUBLE_EQ(m.rootFraction(m.overviewRoots()[i]), fractions[i]) << i;
    // A single root of one byte is the smallest maximum that is not zero, and it must still fill
    // the whole bar.
    Model& tiny = makeModel(std::vector<Model::OverviewRoot>{root("/a", Kind::measured, 1)});
    EXPECT_DOUBLE_EQ(tiny.rootFraction(tiny.overviewRoots()[0]), 1.0);
}

TEST_F(AnalyzeViewModelTest, TheOverviewMeasuresEachRootOnceServesTheCacheAndRefreshMeasuresAgain) {
    tree.file("Library/prefs", {.size = 8192});
    tree.file("Documents/report", {.size = 16384});
    // Counted atomically because the measuring function runs away from the test's thread, which
    // meanwhile keeps processing events.
    std::atomic<int> walks{0};
    AnalyzeSources sources;
    // Wraps the usual measuring function instead of faking one, so the sizes are real while the
    // number of walks can be counted.
    const auto fast = AnalyzeOverviewMeasurer::fastMeasure();
    sources.measureDirectory = [&](const std::string& url, const std::optional<std::string>& excluding,
                                   std::string_view homePath, ScanControl control) {
        ++walks;
        return fast(url, excluding, homePath, std::move(control));
    };
    Model& m = makeModel(
        std::vector<Model::OverviewRoot>{root(home), root(home + "/Library"), root(dir / "missing")},
        sources);
    m.loadOverview(false);
    EXPECT_TRUE(m.hasLoadedOverview());
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingOverview(); }));
    const auto& roots = m.overviewRoots();
    ASSERT_EQ(roots[1].measurement.kind, Kind::measured);
    EXPECT_GE(roots[1].measurement.bytes, 8192);
    ASSERT_EQ(roots[0].measurement.kind, Kind::measured);
    // The home's size includes Library as well as Documents, so it must be at least Library's size
    // plus the 16384 bytes of the report.
    EXPECT_GE(roots[0].measurement.bytes, roots[1].measurement.bytes + 16384);
    EXPECT_EQ(roots[2].measurement.kind, Kind::unreadable);  // a missing root shows "no access"
    // Two walks for three roots: the missing one is found unreadable without being walked.
    EXPECT_EQ(walks.load(), 2);
    const auto first = roots;

    // A load without refresh is answered from the sizes already known, so the count stays at 2.
    // The load with refresh further down walks both existing roots again and brings it to 4.
    m.loadOverview(false);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingOverview(); }));
    EXPECT_EQ(m.overviewRoots(), first);
    EXPECT_EQ(walks.load(), 2);

    m.loadOverview(true);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingOverview(); }));
    EXPECT_EQ(walks.load(), 4);
}

TEST_F(AnalyzeViewModelTest, OpeningAFolderTheOverviewMeasuredShowsItsSizesWithoutWalkingAgain) {
    tree.file("Library/prefs", {.size = 8192});
    tree.file("Documents/report", {.size = 16384});
    tree.file("Documents/old/draft", {.size = 4096});
    tree.file("Pictures/trip/one", {.size = 40960});
    // One file now has two names in Pictures and a third in Documents. The overview's walk of the
    // home must still give each of these folders the size it has when walked alone, although the
    // file counts once for the home as a whole.
    tree.hardLink("Pictures/trip/two", "Pictures/trip/one");
    tree.hardLink("Documents/linked", "Pictures/trip/one");
    tree.folder("Empty");
    tree.file("notes.txt", {.size = 100});
    std::atomic<int> listingWalks{0};
    AnalyzeSources sources;
    sources.measureListedFolder = [&listingWalks, fast = fastDirectoryMeasurer()](const std::string& path,
                                                                                  std::string_view homePath,
                                                                                  std::stop_token stop) {
        ++listingWalks;
        return fast(path, homePath, stop);
    };
    // Goes through the fixture's current model, so the same lambda reads the rows of the first
    // model and, later, those of the second.
    const auto sizesByName = [&] {
        std::map<std::string, std::optional<std::int64_t>> sizes;
        for (const AnalyzeEntry& entry : model->entries())
            sizes[std::filesystem::path(entry.url).filename().string()] = entry.allocatedBytes;
        return sizes;
    };
    const std::vector<Model::OverviewRoot> roots{root(home), root(home + "/Library")};

    // Without the overview, every subfolder is walked for the listing.
    makeModel(roots, sources);
    list(home);
    const auto walkedSizes = sizesByName();
    // The five are Library, Documents, Pictures, Empty and .local; notes.txt is a file and needs
    // no folder walk. The exchange also sets the counter back to 0 for the second half.
    EXPECT_EQ(listingWalks.exchange(0), 5);  // with the fixture's .local

    Model& m = makeModel(roots, sources);
    m.loadOverview(false);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingOverview(); }));
    // The overview has already been through the home, so listing it must take all subfolder sizes
    // from there: no walk, yet the same sizes as the first model found by walking.
    list(home);
    EXPECT_EQ(listingWalks.load(), 0);
    EXPECT_EQ(sizesByName(), walkedSizes);
}

TEST_F(AnalyzeViewModelTest, StopMarksTheRootsNotMeasuredYetAndForgetsThatTheOverviewWasLoaded) {
    AnalyzeSources sources;
    // "/quick" answers at once with 100 bytes, while "/slow" ends only when a stop is requested.
    // That fixes the state at the moment of the stop: one root is done and the other is certainly
    // still running.
    sources.measureDirectory = [](const std::string& url, const std::optional<std::string>&, std::string_view,
                                  ScanControl control) {
        if (url == "/quick") return ScanResult<DirectorySizeResult>{{100, false}, false};
        while (!control.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ScanResult<DirectorySizeResult>{{}, true};
    };
    // The two paths are made up, so the readability check is answered here and does not depend on
    // what the disk holds.
    sources.isReadable = [](const std::string&) { return true; };
    Model& m = makeModel(std::vector<Model::OverviewRoot>{root("/quick"), root("/slow")}, sources);
    m.loadOverview(false);
    // Stopping before the quick root's result has been applied would leave nothing measured to
    // keep, and the next check would fail.
    ASSERT_TRUE(processEventsUntil([&] { return m.overviewRoots()[0].measurement.kind == Kind::measured; }));
    m.stop();
    EXPECT_EQ(m.overviewRoots()[0].measurement, (Model::DirectoryMeasurement{Kind::measured, 100}));
    EXPECT_EQ(m.overviewRoots()[1].measurement.kind, Kind::stopped);
    EXPECT_FALSE(m.isLoadingOverview());
    EXPECT_FALSE(m.hasLoadedOverview());
    // The stopped walk's late "not measured" is not applied.
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(m.overviewRoots()[1].measurement.kind, Kind::stopped);
}

TEST_F(AnalyzeViewModelTest, AListingShowsTheChildrenSortedOnceItEnds) {
    tree.file("f/big/one", {.size = 64 * 1024});
    tree.file("f/small", {.size = 4096});
    tree.folder("f/empty");
    // The default order is by size, so the 64 KiB folder leads and the empty folder ends the list.
    // Changing to name order afterwards reorders the rows already there, without another listing.
    Model& m = makeModel();
    list(home + "/f");
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"big", "small", "empty"}));
    EXPECT_EQ(m.maxEntryBytes(), *entryNamed("big").allocatedBytes);
    m.setSortOrder(Model::EntrySortOrder::name);
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"big", "empty", "small"}));
    EXPECT_FALSE(m.errorMessage());
}

// What the current folder's children hold, counted from scratch: known sizes, a file under two names once.
std::optional<std::int64_t> childrenBytes(const std::vector<AnalyzeEntry>& entries) {
    // Stays empty until a known size is met, so a folder with only unknown sizes has no total
    // instead of a total of 0.
    std::optional<std::int64_t> total;
    std::set<std::pair<std::uint64_t, std::uint64_t>> files;
    for (const AnalyzeEntry& entry : entries) {
        if (!entry.allocatedBytes) continue;
        // Device and inode together identify a file whatever its name. A failed insert means
        // another name of it was already counted, so "big" and "big link" add 64 KiB once. Folders
        // and rows without an identity are added without this check.
        if (!entry.isDirectory && entry.identity &&
            !files.emplace(entry.identity->file.device, entry.identity->file.inode).second)
            continue;
        total = total.value_or(0) + *entry.allocatedBytes;
    }
    return total;
}

TEST_F(AnalyzeViewModelTest, ALargeFolderArrivesInBoundedStepsAndWhatIsLeftAtOnceWhenItsWorkerEnds) {
    // Two and a half steps. If a step were 200 rows, this would be 500 files and 504 rows with the
    // four added below, so bounded steps alone would need three: 200, 400 and 504. Seeing at most
    // two shows that the end of the listing brings in all that remains.
    const std::size_t count = 2 * Model::kListingRowsPerStep + Model::kListingRowsPerStep / 2;
    for (std::size_t i = 0; i < count; ++i) tree.file("f/e" + std::to_string(i));
    tree.file("f/big", {.size = 64 * 1024});
    tree.hardLink("f/big link", "f/big");
    tree.file("f/id_ed25519", {.size = 100});  // protected
    tree.file("f/sub/inner", {.size = 8192});
    // The listing runs on a pool of the test's own, which is gone (its work done) before the model takes
    // anything in: every child waits in the model's inbox when the listing's end arrives.
    auto pool = std::make_unique<DetachedWorkPool>(1);
    AnalyzeSources sources;
    sources.readingPool = pool.get();
    Model& m = makeModel(std::nullopt, sources);
    m.configure(history);
    std::vector<std::size_t> steps;
    // Records the row count only when it has grown, since the model may also report changes that
    // bring no rows.
    QObject::connect(&m, &Model::changed, [&] {
        const std::size_t seen = steps.empty() ? 0 : steps.back();
        if (m.entries().size() > seen) steps.push_back(m.entries().size());
    });
    m.openFolder(home + "/f");
    // No event has been processed since openFolder, so none of the finished listing has been
    // applied to the model yet.
    pool.reset();
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingDirectory(); }));
    // At most one bounded step (the batch timer may come first), then the rest at once.
    ASSERT_FALSE(steps.empty());
    EXPECT_LE(steps.size(), 2u);
    if (steps.size() == 2) {
        EXPECT_EQ(steps[0], Model::kListingRowsPerStep);
    }
    // The four extra rows are "big", "big link", "id_ed25519" and "sub".
    ASSERT_EQ(m.entries().size(), count + 4);
    ASSERT_EQ(m.sortedEntries().size(), count + 4);
    // The two names of the 64 KiB file have equal sizes and head the list; this check accepts
    // either of them in first place.
    EXPECT_EQ(sortedNames()[0], sortedNames()[1] == "big" ? "big link" : "big");
    // Removing each sorted row's id from the set must succeed exactly once. As both lists have the
    // same length, the sorted one is then a reordering of the other, with no row lost or doubled.
    std::unordered_set<Uuid> arrived;
    for (const AnalyzeEntry& entry : m.entries()) arrived.insert(entry.id);
    for (const AnalyzeEntry& entry : m.sortedEntries()) EXPECT_EQ(arrived.erase(entry.id), 1u);

    // The folder's total and the selection's facts follow the rows: once listed, in another order, and
    // after a move took a row away.
    const auto expectFiguresOfTheRows = [&] {
        EXPECT_EQ(m.folderBytes(), childrenBytes(m.entries()));
        EXPECT_FALSE(m.allSelected());
        // Select all leaves out the protected key file, hence one less than the number of rows,
        // and still counts as all selected. The second toggle clears the selection again, which
        // the next call of this lambda relies on in its first check.
        m.toggleSelectAll();
        EXPECT_TRUE(m.allSelected());
        EXPECT_EQ(m.selectedCount(), static_cast<std::int64_t>(m.entries().size()) - 1);
        m.toggleSelectAll();
    };
    ASSERT_TRUE(m.folderBytes());
    // Were the linked file counted under both names, the total would be at least twice the size of
    // "big".
    EXPECT_LT(*m.folderBytes(), *entryNamed("big").allocatedBytes * 2);
    expectFiguresOfTheRows();
    m.setSortOrder(Model::EntrySortOrder::name);
    expectFiguresOfTheRows();
    // Copied, not referenced, since the move takes this row out of the model. The row goes but the
    // total loses nothing, because "big link" still holds the same file.
    const AnalyzeEntry big = entryNamed("big");
    m.requestMoveToTrash(big.url, big.allocatedBytes, big.identity);
    m.confirmMoveToTrash();
    waitForMove();
    ASSERT_EQ(m.entries().size(), count + 3);
    expectFiguresOfTheRows();
    EXPECT_EQ(m.folderBytes(), childrenBytes(m.entries()));
}

TEST_F(AnalyzeViewModelTest, TheOrderChosenWhileAFolderIsListedIsTheOrderItEndsIn) {
    tree.folder("f/slow");
    tree.file("f/b.bin", {.size = 64 * 1024});
    tree.file("f/a.bin", {.size = 4096});
    std::atomic<bool> release{false};
    AnalyzeSources sources;
    // The folder "slow" cannot be measured until release is set, so the listing is sure to be
    // still running, with only the two files shown, when the order is changed.
    sources.measureListedFolder = test::measurerHeldUntil(release);
    Model& m = makeModel(std::nullopt, sources);
    m.openFolder(home + "/f");
    ASSERT_TRUE(processEventsUntil([&] { return m.entries().size() == 2; }));
    m.setSortOrder(Model::EntrySortOrder::name);
    release = true;
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingDirectory(); }));
    // "slow" arrives after the change and must be placed by name too. Under the earlier order by
    // size, "b.bin" would lead.
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"a.bin", "b.bin", "slow"}));
}

TEST_F(AnalyzeViewModelTest, AFolderThatCannotBeListedEndsEmptyWithItsMessage) {
    Model& m = makeModel();
    list(dir / "gone");
    EXPECT_TRUE(m.entries().empty());
    EXPECT_EQ(m.errorMessage(), localizedText("This folder no longer exists."));
}

TEST_F(AnalyzeViewModelTest, OpeningAnEntryNavigatesOnlyIntoAReadableFolderThatIsNoMediaLibrary) {
    tree.folder("Projects");
    // The row to open, how many folders the path holds afterwards, and the message expected, if
    // any.
    struct Case {
        AnalyzeEntry entry;
        std::size_t depth;
        std::optional<QString> message;
    };
    // A file is ignored silently, while a media library and an unreadable folder each stay closed
    // with a message of their own. The last row is the same Projects folder marked readable, so
    // the flag on the row alone decides between entering it and refusing.
    const std::vector<Case> cases = {
        {{Uuid::random(), home + "/notes.txt", false, 10, true, {}}, 0, std::nullopt},
        {{Uuid::random(), home + "/Pictures/Photos Library.photoslibrary", true, 10, true, {}},
         0,
         localizedText("Music, Photos and TV libraries are not measured — Novra never opens them.")},
        {{Uuid::random(), home + "/Projects", true, std::nullopt, false, {}},
         0,
         localizedFilled(
             "macOS denied access to \"%@\". Grant access in System Settings › Privacy & Security.",
             "Projects")},
        {{Uuid::random(), home + "/Projects", true, 10, true, {}}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.url);
        Model& m = makeModel();
        m.openEntry(c.entry);
        EXPECT_EQ(m.pathStack().size(), c.depth);
        EXPECT_EQ(m.errorMessage(), c.message);
    }
    // Makes sure the folder's name was really filled in. Both sides of the comparison above use
    // the same helper, so a placeholder left unfilled would go unnoticed there.
    EXPECT_TRUE(cases[2].message->contains("Projects"));
}

TEST_F(AnalyzeViewModelTest, TheLargeFileModeSearchesTheCurrentFolderAndClearsBothSelections) {
    std::vector<std::pair<std::string, std::int64_t>> searches;
    AnalyzeSources sources;
    // Notes each search instead of running one, and returns a single made-up file below the
    // searched root. The list of searches then shows which actions start one and with which folder
    // and minimum size.
    sources.findLargeFiles = [&](const std::string& root, std::int64_t minimum, std::size_t limit,
                                 std::stop_token) {
        searches.emplace_back(root, minimum);
        EXPECT_EQ(limit, 20u);
        return ScanResult<std::vector<LargeFile>>{{LargeFile{Uuid::random(), root + "/movie", 300, {}}},
                                                  false};
    };
    tree.folder("Videos");
    Model& m = makeModel(std::nullopt, sources);
    m.setLargeFilesThreshold(Model::LargeFilesThreshold::mb500);  // folder mode: no search
    EXPECT_TRUE(searches.empty());
    m.setShowsLargeFiles(true);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingLargeFiles(); }));
    ASSERT_EQ(m.largeFiles().size(), 1u);
    // One completed search plays one sound; changing the threshold in folder mode before it
    // neither searched nor played anything.
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::finished});
    m.setSelectedLargeFileIDs({m.largeFiles()[0].id});
    m.setShowsLargeFiles(true);  // the same mode: the selection stays
    EXPECT_EQ(m.selectedCount(), 1);
    m.setLargeFilesThreshold(Model::LargeFilesThreshold::gb1);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingLargeFiles(); }));
    m.openFolder(home + "/Videos");
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingLargeFiles() && !m.isLoadingDirectory(); }));
    // Three searches: on entering the mode, on the new threshold, and on opening a folder while
    // the mode is on. The minimums are binary units, 500 * 1024 * 1024 = 524288000 and 1024 * 1024
    // * 1024 = 1073741824. Setting the same mode again added none.
    EXPECT_EQ(searches, (std::vector<std::pair<std::string, std::int64_t>>{
                            {home, 524288000}, {home, 1073741824}, {home + "/Videos", 1073741824}}));
    m.setShowsLargeFiles(false);
    EXPECT_TRUE(m.largeFiles().empty());
    // Leaving the mode drops the files found but keeps the folder that was opened during it.
    EXPECT_EQ(m.pathStack().size(), 1u);
}

TEST_F(AnalyzeViewModelTest, ASearchThatFailsShowsItsMessageWithoutSound) {
    struct Case {
        FileReadError::Code code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {FileReadError::Code::noPermission,
         "macOS denied read access to this folder. Grant access in System Settings › Privacy & Security."},
        {FileReadError::Code::noSuchFile, "This folder no longer exists."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnalyzeSources sources;
        sources.findLargeFiles = [&](const std::string& root, std::int64_t, std::size_t,
                                     std::stop_token) -> ScanResult<std::vector<LargeFile>> {
            // An exception thrown by the search has to end the loading state and become a message
            // chosen by its code; otherwise the wait below would never be satisfied.
            throw FileReadError(c.code, root);
        };
        // The sound recorder belongs to the fixture and outlives each case's model, so what
        // earlier cases played must not be counted here.
        sounds.played.clear();
        Model& m = makeModel(std::nullopt, sources);
        m.setShowsLargeFiles(true);
        ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingLargeFiles(); }));
        EXPECT_EQ(m.errorMessage(), localizedText(c.text));
        EXPECT_TRUE(sounds.played.empty());
    }
}

TEST_F(AnalyzeViewModelTest, SelectionTotalsAndMoveRequestsFollowTheListingOrder) {
    tree.file("f/b", {.size = 8192});
    tree.file("f/a", {.size = 4096});
    Model& m = makeModel();
    list(home + "/f");
    EXPECT_EQ(m.selectionTotals(), 0);
    // The third id belongs to no row. It is included in the selected count, which counts ids, but
    // it adds no bytes to the total and produces no target for the move.
    m.setSelectedEntryIDs({entryNamed("a").id, entryNamed("b").id, Uuid::random()});
    EXPECT_EQ(m.selectedCount(), 3);
    EXPECT_EQ(m.selectionTotals(), *entryNamed("a").allocatedBytes + *entryNamed("b").allocatedBytes);
    m.requestMoveSelected();
    ASSERT_TRUE(m.showTrashConfirmation());
    std::vector<std::string> urls;
    for (const auto& target : m.pendingTrashTargets()) urls.push_back(target.url);
    std::vector<std::string> listed;
    for (const AnalyzeEntry& e : m.entries()) listed.push_back(e.url);
    EXPECT_EQ(urls, listed);  // the listing's order, not the display's
    // Cancelling must drop both the targets and their byte count, so that a later request does not
    // start with the figures of this one.
    m.cancelTrashConfirmation();
    EXPECT_TRUE(m.pendingTrashTargets().empty());
    EXPECT_FALSE(m.pendingTrashBytes());

    // With no size given, the pending byte count stays empty, so an unknown size is not presented
    // as 0 bytes.
    m.requestMoveToTrash(home + "/x", std::nullopt);
    EXPECT_FALSE(m.pendingTrashBytes());
    EXPECT_EQ(m.selectedCount(), 3);  // one row's request leaves the selection alone
    m.setSelectedEntryIDs({Uuid::random()});
    m.cancelTrashConfirmation();
    m.requestMoveSelected();  // no selected id matches a row
    EXPECT_FALSE(m.showTrashConfirmation());
    // The selection holds only an id that matches no row, which does not count as everything
    // selected. The first toggle therefore selects all rows, and the second clears the selection
    // down to 0.
    m.toggleSelectAll();
    EXPECT_TRUE(m.allSelected());
    m.toggleSelectAll();
    EXPECT_EQ(m.selectedCount(), 0);
}

// What the remover would refuse is listed protected with the remover's own reason and never selected or
// asked about: secrets, a folder that holds protected items, Novra's own data and the Trash.
TEST_F(AnalyzeViewModelTest, RowsTheRemoverWouldRefuseAreProtectedWithItsReason) {
    tree.file(".ssh/id_ed25519");
    tree.file(".local/share/novra/history.sqlite3");
    tree.file(".local/share/notes/a.txt");
    tree.file("Documents/a.txt");
    struct Case {
        std::string folder;  // below the home
        std::string name;
        std::optional<std::string> reason;
    };
    // The expected reasons are the remover's own texts, in the language each is written in.
    // Protection reaches upwards: ".local" and "share" are refused because of what lies inside
    // them, while "notes", beside the protected folders, stays free.
    const std::vector<Case> cases = {
        {"", ".ssh", "área protegida do usuário (chaves SSH, GnuPG ou senhas)"},
        {"", ".local", "pasta contém itens protegidos"},
        {"", "Documents", std::nullopt},
        {".local", "share", "pasta contém itens protegidos"},
        {".local/share", "novra", "dados do próprio Novra (histórico e preferências) são protegidos"},
        {".local/share", "Trash", "This is part of the Trash itself; the Trash can only be emptied."},
        {".local/share", "notes", std::nullopt},
    };
    Model& m = makeModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + "/" + c.name);
        list(c.folder.empty() ? home : home + "/" + c.folder);
        EXPECT_EQ(entryNamed(c.name).protectionReason, c.reason);
    }

    // In ~/.local/share only the unprotected row is selected, and asked about.
    m.toggleSelectAll();
    EXPECT_TRUE(m.allSelected());
    EXPECT_EQ(m.selectedEntryIDs(), std::unordered_set<Uuid>{entryNamed("notes").id});
    // Setting ids directly passes through the same filter as select all: the protected row's id is
    // dropped and the other one kept.
    m.setSelectedEntryIDs({entryNamed("novra").id, entryNamed("notes").id});
    EXPECT_EQ(m.selectedEntryIDs(), std::unordered_set<Uuid>{entryNamed("notes").id});
    // A request for a single row does not go through the selection, so it has to refuse protected
    // rows by itself and not even ask for confirmation.
    m.requestMoveToTrash(entryNamed("novra").url, 1, entryNamed("novra").identity);
    EXPECT_FALSE(m.showTrashConfirmation());
    m.requestMoveSelected();
    ASSERT_EQ(m.pendingTrashTargets().size(), 1u);
    EXPECT_EQ(m.pendingTrashTargets()[0].url, entryNamed("notes").url);
}

// Moves -----------------------------------------------------------------------------------------------------

struct AnalyzeMoveCase {
    const char* name;
    std::map<std::string, OperationOutcome> outcomes;  // by the name of the selected file
    std::optional<QString> message;
    SystemSound sound;
    // The names expected to remain after the move, in name order.
    std::vector<std::string> rowsLeft;
};

TEST_F(AnalyzeViewModelTest, AMovesMessageSoundAndRowsFollowItsOutcomes) {
    // For a single item the message carries that item's own reason or error; for several it is a
    // general one that points to Activity. An item already missing counts as a success without a
    // message, and its row goes because nothing stands there any more.
    const std::vector<AnalyzeMoveCase> cases = {
        {"one refused",
         {{"a", OperationOutcome::refusedProtected("área protegida")}},
         localizedFilled("Protected item, nothing was removed: %@", "área protegida"),
         SystemSound::partlyRefused,
         {"a", "b", "c"}},
        {"one failed",
         {{"a", OperationOutcome::failed("disk on fire")}},
         QString("disk on fire"),
         SystemSound::failed,
         {"a", "b", "c"}},
        {"three, one refused",
         {{"a", OperationOutcome::trashed()},
          {"b", OperationOutcome::refusedProtected("no")},
          {"c", OperationOutcome::trashed()}},
         localizedText("Some items were refused or failed — the details are in Activity."),
         SystemSound::partlyRefused,
         {"b"}},
        {"one missing",
         {{"a", OperationOutcome::skippedMissing()}},
         std::nullopt,
         SystemSound::succeeded,
         {"b", "c"}},
    };
    for (const AnalyzeMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home + "/f");
        for (const char* name : {"a", "b", "c"}) tree.file(std::string("f/") + name, {.size = 4096});
        AnalyzeSources sources;
        // Reports the outcomes from the table and touches no file. All three files therefore still
        // exist afterwards, so the rows that disappear must be chosen from the outcomes and not by
        // looking at the disk.
        sources.moveToTrash = [&](const std::vector<Candidate>& candidates, std::shared_ptr<DeletionLogging>,
                                  std::stop_token, const RunProgressCallback&) {
            SelectionRunResults run;
            for (const Candidate& candidate : candidates) {
                EXPECT_EQ(candidate.category, CleanCategoryID::analyzeManual());
                EXPECT_EQ(candidate.risk, RiskLevel::moderate);
                EXPECT_EQ(candidate.reason, "Manually selected in the disk analyzer");
                const std::string name = std::filesystem::path(candidate.path).filename().string();
                // The lookup finds each name because the selection below is built from the keys of
                // this same map; a candidate beyond those would make at() throw.
                run.results.push_back({candidate, c.outcomes.at(name), {}});
            }
            return run;
        };
        sounds.played.clear();
        Model& m = makeModel(std::nullopt, sources);
        m.configure(history);
        // Both spies are attached before the move starts, so they count every signal it sends. One
        // announcement is expected in each case, including the refused and the failed one.
        QSignalSpy announcements(&m, &AnalyzeViewModel::announcement);
        QSignalSpy runEnds(&dashboard, &DashboardViewModel::removalRunFinished);
        list(home + "/f");
        m.setSortOrder(Model::EntrySortOrder::name);
        std::unordered_set<Uuid> picked;
        for (const auto& [name, outcome] : c.outcomes) picked.insert(entryNamed(name).id);
        m.setSelectedEntryIDs(picked);
        m.requestMoveSelected();
        m.confirmMoveToTrash();
        EXPECT_FALSE(m.showTrashConfirmation());
        // Confirming marks the model as executing before it returns. No event has been processed
        // yet, so this is not the effect of a later callback.
        EXPECT_TRUE(m.isExecuting());
        waitForMove();
        EXPECT_EQ(m.errorMessage(), c.message);
        EXPECT_EQ(sounds.played, std::vector<SystemSound>{c.sound});
        EXPECT_EQ(sortedNames(), c.rowsLeft);
        EXPECT_EQ(m.selectedCount(), 0);
        EXPECT_TRUE(m.pendingTrashTargets().empty());
        ASSERT_EQ(announcements.size(), 1);
        EXPECT_EQ(announcements[0][0].toString(), "Cleanup complete");
        // The run's end is told after the screen's own report of it.
        EXPECT_TRUE(test::processEventsUntil([&] { return runEnds.size() >= 1; }));
        EXPECT_EQ(runEnds.size(), 1);
    }
}

TEST_F(AnalyzeViewModelTest, AnItemSwappedAfterTheListingIsLeftInPlaceAndReportedSo) {
    // "Old stuff" is picked; before the move is confirmed it is renamed away and "Thesis" takes its name.
    struct Case {
        // The two ways of asking for a move, through the selection and through a single row. Each
        // has to carry along the identity the item had when it was listed.
        const char* name;
        std::function<void(Model&)> pick;
    };
    const std::vector<Case> cases = {
        {"the selection",
         [&](Model& m) {
             m.setSelectedEntryIDs({entryNamed("Old stuff").id});
             m.requestMoveSelected();
         }},
        {"one row",
         [&](Model& m) {
             const AnalyzeEntry& row = entryNamed("Old stuff");
             m.requestMoveToTrash(row.url, row.allocatedBytes, row.identity);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same names, so the folder and the Trash are emptied first. Without
        // this, the renamed items of the first case would stand in the way of the second.
        std::filesystem::remove_all(home + "/Downloads");
        std::filesystem::remove_all(trashPath + "/files");
        std::filesystem::create_directories(trashPath + "/files");
        tree.file("Downloads/Old stuff/old.zip", {.size = 4096});
        tree.file("Downloads/Thesis", {.size = 8192});
        sounds.played.clear();
        Model& m = makeModel();
        m.configure(history);
        list(home + "/Downloads");
        c.pick(m);
        ASSERT_TRUE(m.showTrashConfirmation());
        // The renames come after the targets were chosen and before the confirmation. The path is
        // still valid but now names another file, which only a comparison of identities can tell;
        // a check that the path exists would let the wrong item go.
        std::filesystem::rename(home + "/Downloads/Old stuff", home + "/Downloads/Old stuff moved");
        std::filesystem::rename(home + "/Downloads/Thesis", home + "/Downloads/Old stuff");
        m.confirmMoveToTrash();
        waitForMove();
        EXPECT_TRUE(std::filesystem::is_regular_file(home + "/Downloads/Old stuff"));  // the thesis stays
        EXPECT_TRUE(trashNames().empty());
        const std::string changed =
            "another item now stands at this path; it changed after the scan and was left in place";
        EXPECT_EQ(m.errorMessage(), localizedFilled("Protected item, nothing was removed: %@",
                                                    QString::fromStdString(changed)));
        EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::partlyRefused});
        EXPECT_EQ(m.entries().size(), 2u);  // no row is taken for gone
        std::vector<std::string> outcomes;
        for (const auto& record : records()) outcomes.push_back(record.outcome);
        // The history is shared by both cases, so refusals add up: the position in the table plus
        // one gives one record after the first case and two after the second.
        EXPECT_EQ(outcomes, std::vector<std::string>(&c - cases.data() + 1, "refusedProtected"));
    }
}

TEST_F(AnalyzeViewModelTest, WithoutAHistoryStoreNothingIsMoved) {
    tree.file("f/a", {.size = 4096});
    // The model is deliberately left without configure, so there is no store to record a move in.
    // The refusal comes at once, which is why the checks follow the confirmation without waiting
    // for a run.
    Model& m = makeModel();
    list(home + "/f");
    m.requestMoveToTrash(entryNamed("a").url, entryNamed("a").allocatedBytes);
    m.confirmMoveToTrash();
    EXPECT_FALSE(m.isExecuting());
    EXPECT_FALSE(m.showTrashConfirmation());
    EXPECT_TRUE(m.pendingTrashTargets().empty());
    EXPECT_EQ(m.errorMessage(), localizedText(kNoHistoryText));
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});
    EXPECT_TRUE(std::filesystem::exists(home + "/f/a"));
}

// Delegates to the session's log but cannot save the second outcome.
class AnalyzeFailingSecondRecord : public DeletionLogging {
public:
    explicit AnalyzeFailingSecondRecord(std::shared_ptr<DeletionLogging> inner) : inner_(std::move(inner)) {}
    bool recordStart() override { return inner_->recordStart(); }
    bool recordPendingPermanent(const std::string& path) override {
        return inner_->recordPendingPermanent(path);
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        // The counter goes up on every attempt, and the second returns false before the inner log
        // is called, so nothing is written for it. From the third on, outcomes would be passed
        // through again; if the run went on, a second record would show it.
        return ++outcomes_ != 2 && inner_->recordOutcome(candidate, outcome);
    }

private:
    std::shared_ptr<DeletionLogging> inner_;
    int outcomes_ = 0;
};

TEST_F(AnalyzeViewModelTest, AHistoryThatFailsOnTheSecondRecordStopsTheMoveThere) {
    for (const char* name : {"a", "b", "c"}) tree.file(std::string("f/") + name, {.size = 4096});
    AnalyzeSources sources;
    sources.moveToTrash = [](const std::vector<Candidate>& candidates, std::shared_ptr<DeletionLogging> log,
                             std::stop_token stop, const RunProgressCallback& progress) {
        // Runs the real move with only the log wrapped, so what happens to the files and the rows
        // after a failed save is the remover's and the model's own behaviour.
        return moveSelectionToTrash(candidates, std::make_shared<AnalyzeFailingSecondRecord>(std::move(log)),
                                    stop, {}, progress);
    };
    Model& m = makeModel(std::nullopt, sources);
    m.configure(history);
    list(home + "/f");
    m.toggleSelectAll();
    m.requestMoveSelected();
    // Taken from the pending targets because the order of a listing is not known beforehand, so
    // "c" need not be the third item. It is read before confirming, as the targets are cleared by
    // the time a run is over.
    const std::string third = m.pendingTrashTargets()[2].url;
    m.confirmMoveToTrash();
    waitForMove();
    EXPECT_EQ(m.errorMessage(), localizedText(kHistoryStoppedText));
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::failed});
    EXPECT_EQ(trashNames().size(), 2u);  // what was moved stays moved
    EXPECT_TRUE(std::filesystem::exists(third));
    // The second item's row goes as well although its outcome could not be saved: the file did
    // move. That leaves one row and one record for three selected items, two of which are in the
    // Trash.
    EXPECT_EQ(m.entries().size(), 1u);
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(AnalyzeViewModelTest, AMoveShowsHowManyItemsItHandledOutOfAllOfThem) {
    for (const char* name : {"a", "b", "c"}) tree.file(std::string("f/") + name, {.size = 4096});
    test::HeldRunProgress held;
    AnalyzeSources sources;
    // The files are really moved; only the progress callback is wrapped. This lets the check below
    // follow the count the model shows, item by item, while the run is still going on.
    sources.moveToTrash = [hold = held.wrapper()](const std::vector<Candidate>& candidates,
                                                  std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                                  const RunProgressCallback& progress) {
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, hold(progress));
    };
    Model& m = makeModel(std::nullopt, sources);
    m.configure(history);
    list(home + "/f");
    m.toggleSelectAll();
    m.requestMoveSelected();
    m.confirmMoveToTrash();
    held.expectEachItemShown(
        3, [&] { return m.removalProgress(); }, [&] { return m.isExecuting(); });
    EXPECT_EQ(trashNames().size(), 3u);
}

TEST_F(AnalyzeViewModelTest, AMoveForgetsTheCachedSizesOfTheItemItsContentsAndTheFoldersAboveIt) {
    tree.folder("Downloads/a/inner");
    tree.folder("Downloads-old");
    AnalyzeSources sources;
    // Reports success without moving anything, so the sizes that vanish from the cache do so
    // because of the reported outcome and not because of a change on the disk.
    sources.moveToTrash = [](const std::vector<Candidate>& candidates, std::shared_ptr<DeletionLogging>,
                             std::stop_token, const RunProgressCallback&) {
        SelectionRunResults run;
        for (const Candidate& candidate : candidates)
            run.results.push_back({candidate, OperationOutcome::trashed(), {}});
        return run;
    };
    Model& m = makeModel(std::nullopt, sources);
    m.configure(history);
    // The first four are the item, a folder inside it and the two folders above it.
    // "Downloads-old" begins with the same letters as "Downloads" but is not related to it, so it
    // catches a comparison of bare string prefixes where whole path components are needed.
    const std::vector<std::string> all = {home + "/Downloads/a",   home + "/Downloads/a/inner",
                                          home + "/Downloads",     home,
                                          home + "/Downloads-old", "/Applications-novra-test"};
    for (const std::string& folder : all) m.sizeCache()->store({1, false}, folder);
    m.requestMoveToTrash(home + "/Downloads/a", 1);
    m.confirmMoveToTrash();
    waitForMove();
    std::vector<std::string> kept;
    for (const std::string& folder : all)
        if (m.sizeCache()->lookup(folder)) kept.push_back(folder);
    EXPECT_EQ(kept, (std::vector<std::string>{home + "/Downloads-old", "/Applications-novra-test"}));
    EXPECT_FALSE(m.hasLoadedOverview());
}

TEST_F(AnalyzeViewModelTest, TwoSelectedRowsGoToTheTrashWithOneRecordEachInOneSession) {
    tree.file("f/keep", {.size = 4096});
    tree.file("f/one", {.size = 4096});
    tree.file("f/two", {.size = 8192});
    Model& m = makeModel();
    m.configure(history);
    list(home + "/f");
    m.setSelectedEntryIDs({entryNamed("one").id, entryNamed("two").id});
    m.requestMoveSelected();
    m.confirmMoveToTrash();
    waitForMove();
    EXPECT_EQ(trashNames(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(sortedNames(), std::vector<std::string>{"keep"});
    // Hides the fixture's history store, which configure used above; from here to the end of the
    // test the name means the records read back.
    const auto history = records();
    ASSERT_EQ(history.size(), 2u);
    // A shared session id shows that both items were handled by one run and not by a run for each
    // row.
    EXPECT_EQ(history[0].sessionID, history[1].sessionID);
    for (const auto& record : history) EXPECT_EQ(record.outcome, "trashed");
    EXPECT_EQ(sounds.played, std::vector<SystemSound>{SystemSound::succeeded});
    EXPECT_FALSE(m.errorMessage());
}

// Measures the folder on disk directly, without asking the model or its size cache. A size that
// cannot be found becomes -1, which no real size equals, so the comparison fails instead of
// matching by accident.
std::int64_t measuredNow(const std::string& folder, const std::string& home) {
    return FastDirectorySizer::measureDirectorySize(folder, std::nullopt, home).value.bytes.value_or(-1);
}

TEST_F(AnalyzeViewModelTest, AfterAMoveTheFoldersThatHeldOrNowHoldTheItemShowWhatTheyHold) {
    tree.file("Downloads/big.bin", {.size = 400'000});
    tree.file(".local/share/app/state", {.size = 8192});
    const std::string outside = dir / "outside";
    std::filesystem::create_directories(outside);
    // A second tree beside the home, so that one move starts outside the home and yet ends in the
    // home's Trash.
    test::FixtureTree other(outside);
    other.file("old.iso", {.size = 300'000});
    other.file("keep.txt", {.size = 4096});
    Model& m = makeModel(std::vector<Model::OverviewRoot>{root(home), root(outside)});
    m.configure(history);
    m.loadOverview(false);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingOverview(); }));
    // Asks for, confirms and waits out the move of one listed row. The ASSERT inside can only end
    // this lambda, not the test that calls it.
    const auto moveRow = [&](const std::string& name) {
        const AnalyzeEntry& row = entryNamed(name);
        m.requestMoveToTrash(row.url, row.allocatedBytes, row.identity);
        m.confirmMoveToTrash();
        waitForMove();
        ASSERT_TRUE(trashNames().size() > 0);
    };

    // Moving a folder of the home: it lands in the home's Trash, below ".local", whose row grows by it.
    list(home);
    moveRow("Downloads");
    EXPECT_EQ(entryNamed(".local").allocatedBytes, measuredNow(home + "/.local", home));
    // The item only changed its place within the home, from Downloads to the Trash, so the home's
    // total must still equal a fresh measurement that includes the Trash.
    EXPECT_EQ(m.folderBytes(), measuredNow(home, home));

    // Moving a file from elsewhere on the home's volume: the home holds it now, its old folder no more.
    list(outside);
    moveRow("old.iso");
    // Uses EXPECT because the lambda returns a value, and GoogleTest allows its ASSERT macros only
    // in functions that return nothing.
    const auto measuredRoot = [&](std::size_t i) {
        EXPECT_EQ(m.overviewRoots()[i].measurement.kind, Kind::measured);
        return m.overviewRoots()[i].measurement.bytes;
    };
    // Both roots must change without another overview load: the home gains the moved file through
    // its Trash and the outside folder loses it.
    EXPECT_EQ(measuredRoot(0), measuredNow(home, home));
    EXPECT_EQ(measuredRoot(1), measuredNow(outside, home));
    EXPECT_EQ(m.folderBytes(), measuredNow(outside, home));
    // Opened again, the rows are measured afresh, not taken from sizes the move made wrong.
    list(home);
    EXPECT_EQ(entryNamed(".local").allocatedBytes, measuredNow(home + "/.local", home));
}

TEST_F(AnalyzeViewModelTest, FoldersDeepInsideAMeasuredRootOpenWithoutWalkingAndTrueAfterAMove) {
    // "app" holds more than a thousand entries, so the overview keeps every folder inside it; "src" fewer,
    // so the folder inside it is measured when it is listed. A file has names in three folders.
    for (int i = 0; i < 1000; ++i) tree.file("Projects/app/bulk/f" + std::to_string(i), {});
    tree.file("Projects/app/src/main.c", {.size = 8192});
    tree.file("Projects/app/src/lib/a.c", {.size = 4096});
    tree.file("Projects/app/assets/pic", {.size = 40960});
    // The same file now also has names in "lib" and in "app" itself. Each folder's size must count
    // it once, whichever of its names the overview's single walk meets first.
    tree.hardLink("Projects/app/src/lib/pic2", "Projects/app/assets/pic");
    tree.hardLink("Projects/app/pic3", "Projects/app/assets/pic");
    tree.folder("Projects/app/empty");
    const std::string projects = home + "/Projects";
    const std::string app = projects + "/app";
    std::atomic<int> listingWalks{0};
    AnalyzeSources sources;
    sources.measureListedFolder = [&listingWalks, fast = fastDirectoryMeasurer()](const std::string& path,
                                                                                  std::string_view homePath,
                                                                                  std::stop_token stop) {
        ++listingWalks;
        return fast(path, homePath, stop);
    };
    // Each row's size, and the sizes in display order (rows of equal size keep the order they arrived in,
    // which the walks' timing decides).
    const auto rows = [&] {
        std::map<std::string, std::optional<std::int64_t>> sizes;
        std::vector<std::optional<std::int64_t>> shown;
        for (const AnalyzeEntry& entry : model->sortedEntries()) {
            sizes[std::filesystem::path(entry.url).filename().string()] = entry.allocatedBytes;
            shown.push_back(entry.allocatedBytes);
        }
        return std::make_tuple(sizes, shown);
    };
    const std::vector<Model::OverviewRoot> roots{root(home)};

    // Without the overview, what listing each folder shows.
    makeModel(roots, sources);
    // Keeps, for each folder, what a model without an overview shows after walking. These are the
    // values the model with an overview has to reproduce.
    std::map<std::string, decltype(rows())> walked;
    for (const std::string& folder : {projects, app, app + "/src"}) {
        list(folder);
        walked[folder] = rows();
    }
    // Forgets the walks made for the reference values, so that the counts below belong to the
    // second model alone.
    listingWalks = 0;

    Model& m = makeModel(roots, sources);
    m.configure(history);
    m.loadOverview(false);
    ASSERT_TRUE(processEventsUntil([&] { return !m.isLoadingOverview(); }));
    for (const std::string& folder : {projects, app}) {
        SCOPED_TRACE(folder);
        list(folder);
        // Each folder is checked separately and the counter is reset in the same step, so an
        // unexpected walk is reported for the folder that caused it.
        EXPECT_EQ(listingWalks.exchange(0), 0);
        EXPECT_EQ(rows(), walked[folder]);
        EXPECT_EQ(m.folderBytes(), measuredNow(folder, home));
    }
    list(app + "/src");
    EXPECT_EQ(listingWalks.exchange(0), 1);  // "lib"
    EXPECT_EQ(rows(), walked[app + "/src"]);

    // A file moved out of "lib": the folders above it show what they hold now, their siblings stay kept.
    list(app + "/src/lib");
    // Moves a file three folders below "Projects", so the kept sizes of "lib", "src", "app" and
    // "Projects" all become wrong together, while those of their neighbours do not.
    const AnalyzeEntry& moved = entryNamed("a.c");
    m.requestMoveToTrash(moved.url, moved.allocatedBytes, moved.identity);
    m.confirmMoveToTrash();
    waitForMove();
    ASSERT_EQ(trashNames(), std::vector<std::string>{"a.c"});
    // Clears whatever listing "lib" and the move itself may have walked, so that the next count
    // covers only the opening of "app".
    listingWalks = 0;
    list(app);
    EXPECT_EQ(listingWalks.exchange(0), 1);  // "src"; "assets", "bulk" and "empty" are still known
    for (const AnalyzeEntry& entry : m.entries()) {
        SCOPED_TRACE(entry.url);
        // Files are skipped because measuredNow measures folders. The folders served from kept
        // sizes are compared as well, so a wrongly kept size would be found here.
        if (entry.isDirectory) {
            EXPECT_EQ(entry.allocatedBytes, measuredNow(entry.url, home));
        }
    }
    list(projects);
    EXPECT_EQ(listingWalks.exchange(0), 1);  // "app"
    EXPECT_EQ(entryNamed("app").allocatedBytes, measuredNow(app, home));
}

TEST_F(AnalyzeViewModelTest, AFileUnderSeveralNamesCountsOnceInsideItsFolderAsInTheFolderAbove) {
    tree.file("Shared/original.bin", {.size = 200'000});
    tree.hardLink("Shared/second name.bin", "Shared/original.bin");
    // The third name lies in a subfolder, so the rows shown inside "Shared" do not reveal that its
    // file is also listed beside it. Only a measurement of the whole folder can count it once.
    tree.hardLink("Shared/sub/third name.bin", "Shared/original.bin");
    tree.file("Shared/own.txt", {.size = 8192});
    Model& m = makeModel(std::vector<Model::OverviewRoot>{root(home)});
    list(home);
    const std::optional<std::int64_t> row = entryNamed("Shared").allocatedBytes;
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, measuredNow(home + "/Shared", home));
    list(home + "/Shared");
    // The total is the folder's measured size and not the sum of its rows, which would include the
    // file a second time through "sub".
    EXPECT_EQ(m.folderBytes(), row) << "inside, the folder holds what its row above says";
    // Without the folder's measured size at hand, two names side by side still count once.
    m.sizeCache()->clear();
    list(home + "/Shared");
    ASSERT_TRUE(m.folderBytes());
    // Counted from the rows, the file may appear once beside "sub" and once within it: with A for
    // its size, that is 2A plus the 8 KiB of own.txt, below 3A. Counting the two names side by
    // side separately would bring the total to 3A or more.
    EXPECT_LT(*m.folderBytes(), *entryNamed("original.bin").allocatedBytes * 3);
}

}  // namespace
}  // namespace novra
