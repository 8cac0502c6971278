/*
 * Runs DiskScanner against real temporary folders and checks the entries, errors, cache contents
 * and progress that come out of its stream. Some tests inject a fake measurer, which lets them
 * count measurements or hold them at a chosen moment; others use the fast sizer on real files.
 * Fakes and protection checks are called on the scan's own threads, so what they share with the
 * test is guarded by a mutex. The plain reads of that state come after the stream has ended, when
 * no sizing thread is left to change it.
 */
#include "app/engines/analyzer/disk_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// The longest a fake measurement waits for its release; only reached when the scanner misbehaves.
constexpr auto kPatience = 5s;

// What one whole scan gave: the entries received, and the listing error if the stream ended with
// one.
struct ScanOutcome {
    std::vector<ScanEntry> entries;  // sorted by url
    std::error_code error;
};

// Takes the stream by value, so the scan has been joined once the calling statement is over.
// Entries arrive in the order they were sized, which varies with thread timing, so they are sorted
// by url to let tests address them by index. Only std::system_error is caught; anything else fails
// the test.
ScanOutcome drain(DiskScanner::Stream stream) {
    ScanOutcome outcome;
    try {
        while (auto entry = stream.next()) outcome.entries.push_back(std::move(*entry));
    } catch (const std::system_error& error) {
        outcome.error = error.code();
    }
    std::sort(outcome.entries.begin(), outcome.entries.end(),
              [](const ScanEntry& a, const ScanEntry& b) { return a.url < b.url; });
    return outcome;
}

std::int64_t allocatedSize(const std::string& path) {
    std::error_code error;
    // value() throws when the item cannot be examined, so a missing fixture fails the test instead
    // of being compared as some size.
    return static_cast<std::int64_t>(fs::entryInfo(path, error).value().allocatedSize);
}

// Counts the measurements of each folder and answers with a fixed size per folder name length.
struct CountingMeasurer {
    std::mutex mutex;
    std::map<std::string, int> calls;

    // The returned function keeps a pointer to this object, so the object must outlive every scan
    // that uses it. The tests declare it before the scanner for that reason.
    DirectoryMeasurer function() {
        return [this](const std::string& path, std::string_view, std::stop_token) {
            std::lock_guard lock(mutex);
            ++calls[path];
            // The length is that of the whole path: a 20-character path gives 2000 bytes. Siblings
            // named "a" and "bb" therefore differ by 100, and a mixed-up result would show.
            return DirectorySizeResult{static_cast<std::int64_t>(path.size()) * 100, false};
        };
    }
    int total() {
        std::lock_guard lock(mutex);
        int sum = 0;
        for (const auto& [path, count] : calls) sum += count;
        return sum;
    }
};

TEST(DiskScannerTest, MeasuresAtMostSixSubfoldersAtOnceAndDeliversEveryEntry) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    // Two more folders than the limit of six, so a seventh is always waiting for a slot.
    for (int i = 0; i < 8; ++i) tree.folder("sub" + std::to_string(i));
    const std::string file = tree.file("file.bin", {.size = 5000});

    // Each measurement holds its slot until six run at once (or every folder has started), then a little
    // longer unless every folder has started: a scanner that allowed more would start the others in that
    // time and show it in the peak; one that allowed fewer would never reach six.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int started = 0;
    int peak = 0;
    DiskScanner scanner([&](const std::string&, std::string_view, std::stop_token) {
        std::unique_lock lock(mutex);
        ++started;
        peak = std::max(peak, ++running);
        changed.notify_all();
        // The wait releases the mutex, which lets the other measurements enter. The sixth arrival
        // frees the first six; the last two may never see six running together, so they are freed
        // by started reaching 8.
        changed.wait_for(lock, kPatience, [&] { return running >= 6 || started == 8; });
        changed.wait_for(lock, 100ms, [&] { return started == 8; });
        --running;
        return DirectorySizeResult{4096, false};
    });

    const ScanOutcome outcome = drain(scanner.scan(dir.path(), nullptr, "/nonexistent-home"));
    EXPECT_EQ(peak, 6);
    EXPECT_FALSE(outcome.error);
    // Eight folders and one file.
    ASSERT_EQ(outcome.entries.size(), 9u);
    EXPECT_EQ(outcome.entries[0].url, file);
    EXPECT_FALSE(outcome.entries[0].isDirectory);
    EXPECT_EQ(outcome.entries[0].allocatedBytes, allocatedSize(file));
    // "file.bin" sorts before "sub0", so entry i is folder i - 1; single digits keep the text
    // order equal to the numeric order.
    for (std::size_t i = 1; i < outcome.entries.size(); ++i) {
        EXPECT_EQ(outcome.entries[i].url, dir / ("sub" + std::to_string(i - 1)));
        EXPECT_TRUE(outcome.entries[i].isDirectory);
        EXPECT_EQ(outcome.entries[i].allocatedBytes, 4096);
        EXPECT_TRUE(outcome.entries[i].isReadable);
    }
}

TEST(DiskScannerTest, DescribesEachKindOfItem) {
    test::TempDir dir;
    test::TempDir outside;
    test::FixtureTree tree(dir.path());
    const std::string folder = tree.folder("folder");
    const std::string inside = tree.file("folder/inside.bin", {.size = 9000});
    const std::string empty = tree.folder("empty");
    const std::string file = tree.file("file.bin", {.size = 3000});
    // Large content behind the link, so following it would give a size clearly different from the
    // link's own.
    test::FixtureTree(outside.path()).file("big.bin", {.size = 100000});
    const std::string link = tree.symlink("link", outside.path());
    const std::string library = tree.folder("Old.photoslibrary");

    // The fast sizer, as the application uses it.
    const ScanOutcome outcome = drain(DiskScanner().scan(dir.path(), nullptr, "/nonexistent-home"));
    EXPECT_FALSE(outcome.error);
    ASSERT_EQ(outcome.entries.size(), 5u);
    const auto& e = outcome.entries;
    // Byte order puts the capital "O" before the lower-case names.
    EXPECT_EQ(e[0].url, library);
    EXPECT_TRUE(e[0].isDirectory);
    EXPECT_EQ(e[0].allocatedBytes, std::nullopt);  // a media library is not measured
    EXPECT_EQ(e[1].url, empty);
    // Zero is a measured size, unlike the absent one above. The folder's own blocks are not
    // counted, which is also why "folder" below equals its single file.
    EXPECT_EQ(e[1].allocatedBytes, 0);
    EXPECT_EQ(e[2].url, file);
    EXPECT_FALSE(e[2].isDirectory);
    EXPECT_EQ(e[2].allocatedBytes, allocatedSize(file));
    EXPECT_EQ(e[3].url, folder);
    EXPECT_TRUE(e[3].isDirectory);
    EXPECT_EQ(e[3].allocatedBytes, allocatedSize(inside));
    EXPECT_EQ(e[4].url, link);
    EXPECT_FALSE(e[4].isDirectory);  // a link to a folder is listed as itself, not followed
    EXPECT_EQ(e[4].allocatedBytes, allocatedSize(link));
    for (const auto& entry : e) {
        EXPECT_TRUE(entry.isReadable) << entry.url;
        // What stood there when it was listed: the link itself, a file with its content stamp.
        EXPECT_EQ(entry.identity, fs::entryIdentity(entry.url)) << entry.url;
    }
    EXPECT_TRUE(e[2].identity->content);
}

TEST(DiskScannerTest, EachSizingThreadJudgesTheEntriesItSizedWithACheckOfItsOwn) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    constexpr int kFiles = 1200;  // enough for several sizing threads to take some
    for (int i = 0; i < kFiles; ++i)
        tree.file((i % 3 == 0 ? "secret" : "plain") + std::to_string(i), {.size = 10});
    // A subfolder passes through the check as files do, which makes 1201 entries to judge.
    tree.folder("sub");
    CountingMeasurer measurer;
    const DiskScanner scanner(measurer.function());

    // Each check counts its calls on its own thread and refuses the "secret" items.
    std::mutex mutex;
    std::map<std::thread::id, int> checksOnThread;
    int checksMade = 0;
    const ProtectionCheckMaker protection = [&] {
        // Released when the maker returns, so the check can take the same mutex later without
        // deadlock.
        std::lock_guard lock(mutex);
        ++checksMade;
        return
            [&, madeOn = std::this_thread::get_id()](const std::string& path) -> std::optional<std::string> {
                // Fails if a check made on one sizing thread is ever called from another, which
                // would break checks that keep unsynchronised state.
                EXPECT_EQ(std::this_thread::get_id(), madeOn);
                std::lock_guard lock(mutex);
                ++checksOnThread[madeOn];
                if (fs::lastPathComponent(path).starts_with("secret")) return "secret";
                return std::nullopt;
            };
    };
    const ScanOutcome outcome = drain(scanner.scan(dir.path(), nullptr, "/nonexistent-home", protection));
    ASSERT_EQ(outcome.entries.size(), kFiles + 1u);
    for (const ScanEntry& entry : outcome.entries) {
        const bool secret = fs::lastPathComponent(entry.url).starts_with("secret");
        EXPECT_EQ(entry.protectionReason, secret ? std::optional<std::string>("secret") : std::nullopt)
            << entry.url;
    }
    EXPECT_GE(checksMade, 1);
    // The scan starts at most six sizing tasks, and each asks the maker once before taking its
    // first item.
    EXPECT_LE(checksMade, static_cast<int>(DiskScanner::kMaxConcurrentDirectories));
    int checked = 0;
    for (const auto& [thread, count] : checksOnThread) checked += count;
    EXPECT_EQ(checked, kFiles + 1);  // every entry once

    // Without a check nothing is judged.
    for (const ScanEntry& entry : drain(scanner.scan(dir.path(), nullptr, "/nonexistent-home")).entries)
        EXPECT_EQ(entry.protectionReason, std::nullopt) << entry.url;
}

TEST(DiskScannerTest, AnUnreadableItemIsListedWithItsSize) {
    test::TempDir dir;
    dir.allowOthers();
    test::FixtureTree tree(dir.path());
    // Examining an item needs search permission on its parent, not read permission on the item, so
    // identity and size are still found for another user.
    const std::string secret = tree.file("secret.bin", {.size = 3000, .mode = 0600});
    const std::string closed = tree.folder("closed", 0700);
    CountingMeasurer measurer;
    const DiskScanner scanner(measurer.function());

    test::runAsNobody([&] {
        const ScanOutcome outcome = drain(scanner.scan(dir.path(), nullptr, "/nonexistent-home"));
        ASSERT_EQ(outcome.entries.size(), 2u);
        EXPECT_EQ(outcome.entries[0].url, closed);
        EXPECT_FALSE(outcome.entries[0].isReadable);
        EXPECT_TRUE(outcome.entries[0].isDirectory);
        EXPECT_EQ(outcome.entries[1].url, secret);
        EXPECT_FALSE(outcome.entries[1].isReadable);
        EXPECT_EQ(outcome.entries[1].allocatedBytes, allocatedSize(secret));
    });
}

TEST(DiskScannerTest, EndsWithoutEntriesForAnEmptyFolderAMediaLibraryOrAListingError) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    tree.folder("empty");
    tree.file("Library.photoslibrary/photo.jpg", {.size = 100});
    tree.file("file.bin", {.size = 100});
    struct Case {
        std::string folder;
        std::error_code error;
    };
    // The library holds a photo, so its empty result shows that it was not listed at all. A plain
    // file is refused because the folder is opened with O_DIRECTORY.
    const std::vector<Case> cases = {
        {dir / "empty", {}},
        {dir / "Library.photoslibrary", {}},
        {dir / "missing", std::make_error_code(std::errc::no_such_file_or_directory)},
        {dir / "file.bin", std::make_error_code(std::errc::not_a_directory)},
    };
    CountingMeasurer measurer;
    const DiskScanner scanner(measurer.function());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const ScanOutcome outcome = drain(scanner.scan(c.folder, nullptr, "/nonexistent-home"));
        EXPECT_TRUE(outcome.entries.empty());
        EXPECT_EQ(outcome.error, c.error);
    }
    EXPECT_EQ(measurer.total(), 0);
}

TEST(DiskScannerTest, ReusesCachedSizesWhileTheyAreFresh) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string a = tree.folder("a");
    const std::string b = tree.folder("bb");
    Date now = std::chrono::system_clock::now();
    // The cache reads its time through this reference, so advancing `now` ages the stored results
    // without waiting.
    auto cache = std::make_shared<DirectorySizeCache>([&] { return now; });
    CountingMeasurer measurer;
    const DiskScanner scanner(measurer.function());

    const auto first = drain(scanner.scan(dir.path(), cache, "/nonexistent-home"));
    ASSERT_EQ(first.entries.size(), 2u);
    EXPECT_EQ(measurer.total(), 2);
    EXPECT_EQ(cache->lookup(b), (DirectorySizeResult{static_cast<std::int64_t>(b.size()) * 100, false}));

    now += 299s;
    const auto second = drain(scanner.scan(dir.path(), cache, "/nonexistent-home"));
    // Still 2: at 299 s both sizes came from the cache.
    EXPECT_EQ(measurer.total(), 2);
    ASSERT_EQ(second.entries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(second.entries[i].allocatedBytes, first.entries[i].allocatedBytes);

    now += 1s;  // the first results are now 300 s old
    drain(scanner.scan(dir.path(), cache, "/nonexistent-home"));
    // At 300 s both folders are measured again, 2 + 2. The lookups at 299 s did not renew the
    // results' age.
    EXPECT_EQ(measurer.total(), 4);
    EXPECT_EQ(measurer.calls[a], 2);
}

TEST(DiskScannerTest, DroppingTheStreamStopsTheScanAndStoresNothingMore) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    for (int i = 0; i < 8; ++i) tree.folder("sub" + std::to_string(i));
    auto cache = std::make_shared<DirectorySizeCache>();

    // The first measurement answers at once; every later one waits for the stop and then answers anyway,
    // as a sizer that finished its last folder might.
    std::mutex mutex;
    // The _any variant is needed because only its waits accept a stop token.
    std::condition_variable_any changed;
    // Can reach 7 at most: one answered at once, then six blocked, one on each sizing thread.
    // After the stop no thread takes another folder.
    int calls = 0;
    std::string firstMeasured;
    DiskScanner scanner([&](const std::string& path, std::string_view, std::stop_token stop) {
        std::unique_lock lock(mutex);
        if (++calls == 1) {
            firstMeasured = path;
            return DirectorySizeResult{1, false};
        }
        changed.wait_for(lock, stop, kPatience, [] { return false; });
        return DirectorySizeResult{2, false};
    });

    {
        DiskScanner::Stream stream = scanner.scan(dir.path(), cache, "/nonexistent-home");
        // Arrives although the other measurements are blocked, because a thread sends its batch
        // before it starts the next measurement.
        const auto entry = stream.next();
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->url, firstMeasured);
    }
    // The stream's end waited for the scan, so nothing can arrive later.
    EXPECT_LT(calls, 8);
    // The late answers of 2 bytes came after the stop, so they must not be in the cache; the first
    // was stored before its entry was sent.
    for (int i = 0; i < 8; ++i) {
        const std::string folder = dir / ("sub" + std::to_string(i));
        EXPECT_EQ(cache->lookup(folder).has_value(), folder == firstMeasured) << folder;
    }
}

TEST(DiskScannerTest, AStopFromTheProgressSinkEndsTheStreamEarlyAndSaysSo) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    for (int i = 0; i < 300; ++i) tree.file("sub" + std::to_string(i) + "/f", {.size = 100});
    const DiskScanner scanner;

    test::StopAfterItems progress(3);
    DiskScanner::Stream stream =
        scanner.scan(dir.path(), nullptr, "/nonexistent-home", {}, progress.control());
    std::size_t received = 0;
    while (stream.next()) ++received;
    EXPECT_TRUE(stream.stopped());
    // Items already in hand when the stop comes are still delivered, so the count may pass 3 but
    // stays far below 300.
    EXPECT_GE(received, 3u);
    EXPECT_LT(received, 50u);
    // The total is added right after listing, before any sizing, so an early stop does not lower
    // it.
    EXPECT_EQ(progress.snapshot().totalItems, 300);
    EXPECT_EQ(progress.snapshot().stage, ScanStage::finished);

    // Without a stop the same folder gives every entry, and stopped() stays false.
    DiskScanner::Stream complete = scanner.scan(dir.path(), nullptr, "/nonexistent-home");
    received = 0;
    while (complete.next()) ++received;
    EXPECT_FALSE(complete.stopped());
    EXPECT_EQ(received, 300u);
}

}  // namespace
}  // namespace novra
