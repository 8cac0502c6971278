/*
 * Checks the folder sizer on small trees built in temporary folders, against figures obtained
 * another way: du's listing cut down to regular files, or the blocks lstat reports. Plain
 * measurements go through one wrapper that also expects the walk not to have been stopped; the
 * variants that reuse known trees or report folders are then compared with plain measurements of
 * the same paths. Permission cases run as an unprivileged user, and the cases for a mount and for
 * a changed root skip themselves where the process lacks the rights. The helper pool is shared by
 * the whole process, so tests that watch it compare its free count before and after and return
 * what they take.
 */
#include "app/engines/sizer/fast_directory_sizer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/engines/sizer/helper_pool.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/run_tool.h"
#include "tests/support/stop_after_items.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

// Gives the size the sizer should count for one file. It uses lstat, so a link would give its own
// blocks and not its target's, and st_blocks is in units of 512 bytes whatever the block size of
// the file system. It throws when the path is missing, so that a mistyped fixture path cannot pass
// as 0 bytes.
std::int64_t allocatedBytes(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("lstat failed for " + path);
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

// The reference figure: du's own accounting of the tree (hard links once, one file system, unreadable
// folders empty, `excluded` left out), restricted to regular files, since folders and links occupy
// blocks that du counts and the sizer does not.
std::int64_t duRegularFileBytes(const std::string& root, const std::vector<std::string>& excluded = {}) {
    // -a lists files as well as folders, -x stays on one file system, -B1 gives occupied space in
    // bytes, and -0 ends each record with a NUL so that a newline in a name cannot split it.
    std::vector<std::string> arguments{"/usr/bin/du", "-a", "-x", "-B1", "-0"};
    // du reads each of these as a shell pattern matched against the paths it walks, so a path
    // given here must hold no wildcard characters if it is to stand for itself alone.
    for (const auto& path : excluded) arguments.push_back("--exclude=" + path);
    arguments.push_back(root);
    // du complains about unreadable folders on standard error; their absence is the point.
    const test::ToolRun du = test::runTool(arguments, {}, {}, test::ErrorStream::discarded);
    // Only a negative code is refused: du exits with 1 after meeting a folder it cannot read, and
    // its listing of the rest is still wanted.
    if (du.exitCode < 0) throw std::runtime_error(arguments[0] + " did not run");
    const std::string& listing = du.output;
    std::int64_t total = 0;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < listing.size();) {
        // A last record without its NUL is taken up to the end of the listing; `start` then lies
        // past the end and the loop finishes.
        std::size_t end = listing.find('\0', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        // A record is the size, a tab and the path. The first tab is the separator, since a path
        // may hold tabs of its own.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        ++lines;
        const std::string path = line.substr(tab + 1);
        struct stat info {};
        // Folder records must be dropped because du gives a folder the total of everything below
        // it, which would count its files again. A record of 8192 for a file adds 8192, while the
        // record of the folder holding it adds nothing. Hard links need no handling here, as du
        // lists a file under the first of its names it meets.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += std::stoll(line.substr(0, tab));
    }
    // Even an empty folder yields one record, for itself, so no records at all means du failed and
    // a total of 0 would be false.
    if (lines == 0) throw std::runtime_error("du listed nothing for " + root);
    return total;
}

// Runs the plain measurement without a progress object or a way to stop it, so a stopped result is
// a failure in itself. Being a non-fatal check, it still lets the caller compare the value.
DirectorySizeResult measure(const std::string& path, const std::optional<std::string>& excluding,
                            const std::string& home) {
    const ScanResult<DirectorySizeResult> result =
        FastDirectorySizer::measureDirectorySize(path, excluding, home);
    EXPECT_FALSE(result.stopped);
    return result.value;
}

// Files, links of every kind, a sparse file, a pipe, many folders sharing one hard-linked file (so that
// several threads meet it), and media libraries both by extension and below the home folder "home".
void buildMixedTree(const FixtureTree& tree, const std::string& bigFolderOutside) {
    // Sizes run from a few bytes to many blocks, so that a sum of file lengths in place of
    // allocated sizes would not agree with du.
    tree.file("a/one", {.size = 5000});
    tree.file("a/two", {.size = 100000});
    tree.file("a/b/c/deep", {.size = 3});
    tree.file("a/b/side", {.size = 9000});
    tree.folder("empty");
    tree.file("links/original", {.size = 20000});
    // These two names and the 60 made in the loop below give one file 63 links in 62 folders, so a
    // sizer that counted names would be far too high.
    tree.hardLink("links/second", "links/original");
    tree.hardLink("elsewhere/third", "links/original");
    tree.symlink("links/toBigFolder", bigFolderOutside);
    tree.symlink("links/longTarget", "/" + std::string(300, 'x'));  // a link that occupies a block itself
    tree.symlink("links/dangling", "missing");
    // The file is 8 MiB long but almost all hole, so its length and its allocation differ widely.
    tree.sparseFile("sparse", 8 << 20);
    if (::mkfifo(tree.path("pipe").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    for (int i = 0; i < 60; ++i) {
        const std::string folder = "spread/d" + std::to_string(i);
        // Gives lengths from 1 byte (i = 0) to 88501 (i = 59); the added 1 keeps the first file
        // from being empty.
        tree.file(folder + "/own", {.size = static_cast<std::uint64_t>(i) * 1500 + 1});
        tree.hardLink(folder + "/shared", "links/original");
    }
    // The first library is known by its extension wherever it lies; the next two count as media
    // only when the measurement is given "home" as home folder. The last file sits beside one of
    // them and must still be counted.
    tree.file("Photos Library.photoslibrary/database", {.size = 50000});
    tree.file("home/Music/Music/song", {.size = 70000});
    tree.file("home/Library/Containers/com.apple.Photos/data", {.size = 30000});
    tree.file("home/Library/Containers/com.example.Other/data", {.size = 11000});
}

TEST(FastDirectorySizerTest, MatchesDuOnRegularFiles) {
    TempDir outside;
    FixtureTree big(outside.path());
    big.file("huge", {.size = 1 << 20});
    TempDir temp;
    FixtureTree tree(temp.path());
    buildMixedTree(tree, outside.path());
    const std::string home = tree.path("home");
    // The same three libraries that buildMixedTree makes, spelled out for du, which knows nothing
    // of media rules.
    const std::vector<std::string> media{tree.path("Photos Library.photoslibrary"),
                                         tree.path("home/Music/Music"),
                                         tree.path("home/Library/Containers/com.apple.Photos")};

    struct Case {
        const char* name;
        std::string measured;
        std::optional<std::string> excluding;
        std::string home;
        std::vector<std::string> duExcludes;
        bool skipped;
    };
    // Takes the list by value, so that adding a path for one case leaves `media` as it was for the
    // others.
    auto with = [](std::vector<std::string> list, const std::string& extra) {
        list.push_back(extra);
        return list;
    };
    // The sizer is given "a/./b/" while du gets "a/b", so the two agree only if the loose spelling
    // leaves out the same folder. In the last case the home folder is another one, so Music/Music
    // and the Photos container are ordinary folders: du excludes nothing and no library is
    // reported as skipped.
    const std::vector<Case> cases{
        {"whole tree", temp.path(), std::nullopt, home, media, true},
        {"excluded folder written loosely", temp.path(), tree.path("a/./b/"), home,
         with(media, tree.path("a/b")), true},
        {"excluded file", temp.path(), tree.path("a/two"), home, with(media, tree.path("a/two")), true},
        {"the root as excluded path excludes nothing", temp.path(), temp.path(), home, media, true},
        {"folder without media", tree.path("a"), std::nullopt, home, {}, false},
        {"home elsewhere: only the extension rule",
         tree.path("home"),
         std::nullopt,
         "/nonexistent/home",
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectorySizeResult result = measure(c.measured, c.excluding, c.home);
        ASSERT_TRUE(result.bytes.has_value());
        // Equality with du alone would also hold if both sides came to 0.
        EXPECT_GT(*result.bytes, 0);
        EXPECT_EQ(*result.bytes, duRegularFileBytes(c.measured, c.duExcludes));
        EXPECT_EQ(result.skippedMediaLibrary, c.skipped);
    }
}

TEST(FastDirectorySizerTest, CountsOnlyRegularFilesEachOnce) {
    TempDir outside;
    FixtureTree(outside.path()).file("huge", {.size = 1 << 20});

    struct Case {
        const char* name;
        std::function<void(const FixtureTree&)> build;
        // Names each file once, whichever of its links is given: for "f" and "g/f2" only "f" is
        // listed, since adding both would double the expected sum.
        std::vector<std::string> countedFiles;  // summed by their allocated size
    };
    const std::vector<Case> cases{
        {"empty folder", [](const FixtureTree&) {}, {}},
        {"only folders: their own blocks do not count",
         [](const FixtureTree& t) {
             t.folder("x/y/z");
             t.folder("w");
         },
         {}},
        {"two links to one file count once",
         [](const FixtureTree& t) {
             t.file("f", {.size = 40000});
             t.hardLink("g/f2", "f");
         },
         {"f"}},
        {"a link to a big folder counts nothing and is not followed",
         [&](const FixtureTree& t) {
             t.file("small", {.size = 100});
             t.symlink("big", outside.path());
         },
         {"small"}},
        {"a sparse file counts what it occupies",
         [](const FixtureTree& t) { t.sparseFile("holes", 1 << 24); },
         {"holes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        FixtureTree tree(temp.path());
        c.build(tree);
        std::int64_t expected = 0;
        for (const auto& file : c.countedFiles) expected += allocatedBytes(tree.path(file));
        // The whole result is compared, so `incomplete` must be false too, and a folder without
        // regular files must give 0 bytes and not an absent value.
        EXPECT_EQ(measure(temp.path(), std::nullopt, "/nonexistent/home"),
                  (DirectorySizeResult{expected, false}));
    }
}

// A root that cannot be measured gives absent bytes, which is different from the 0 of an empty
// folder. The skipped flag tells a media library from a path that is missing or no folder.
TEST(FastDirectorySizerTest, RootsThatAreNotMeasured) {
    TempDir temp;
    FixtureTree tree(temp.path());
    tree.file("folder/f", {.size = 5000});
    tree.file("plain", {.size = 10});
    tree.symlink("linkToFolder", tree.path("folder"));
    tree.file("Old.aplibrary/x", {.size = 10});
    tree.file("home/Movies/TV/show/x", {.size = 10});
    const std::string home = tree.path("home");

    struct Case {
        const char* name;
        std::string root;
        DirectorySizeResult expected;
    };
    // The "show" folder lies below a media folder without being one itself, so the rule has to
    // look at the folders above the root. The last case is the exception to links not being
    // followed: it gives the size of the one file in the target.
    const std::vector<Case> cases{
        {"missing", tree.path("missing"), {std::nullopt, false}},
        {"a file", tree.path("plain"), {std::nullopt, false}},
        {"a media library", tree.path("Old.aplibrary"), {std::nullopt, true}},
        {"inside a home media folder", tree.path("home/Movies/TV/show"), {std::nullopt, true}},
        {"a link to a folder is followed at the root",
         tree.path("linkToFolder"),
         {allocatedBytes(tree.path("folder/f")), false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(measure(c.root, std::nullopt, home), c.expected);
    }
}

// Unmounts what it mounted, before the folder around it is removed.
class ScopedMount {
public:
    explicit ScopedMount(const std::string& target) : target_(target) {
        // Mounting needs privileges that the test process may not have, so failure is kept for the
        // caller to ask about and not thrown. The 4 MiB limit leaves ample room for the 250000
        // bytes the test writes.
        mounted_ = ::mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0;
    }
    ~ScopedMount() {
        // MNT_DETACH takes the mount out of the tree even while something still uses it, so that
        // the temporary folder can be removed afterwards. Nothing is unmounted if the mount
        // failed.
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string target_;
    bool mounted_ = false;
};

TEST(FastDirectorySizerTest, StaysOnTheFolderFileSystem) {
    TempDir temp;
    FixtureTree tree(temp.path());
    tree.file("here", {.size = 30000});
    const std::string mountPoint = tree.folder("volume");
    // Declared after `temp`, and therefore destroyed before it: the file system is gone by the
    // time the folder is removed.
    ScopedMount volume(mountPoint);
    if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // These must be written after the mount, or they would land on the outer file system and be
    // hidden under the volume.
    tree.file("volume/there", {.size = 200000});
    tree.file("volume/sub/more", {.size = 50000});

    const DirectorySizeResult result = measure(temp.path(), std::nullopt, "/nonexistent/home");
    // Leaving out another file system is not a failure to read, so `incomplete` is expected to
    // stay false.
    EXPECT_EQ(result, (DirectorySizeResult{allocatedBytes(tree.path("here")), false}));
    EXPECT_EQ(result.bytes, duRegularFileBytes(temp.path()));
    // Measured on its own, the volume is a folder like any other.
    EXPECT_EQ(measure(mountPoint, std::nullopt, "/nonexistent/home").bytes, duRegularFileBytes(mountPoint));
}

TEST(FastDirectorySizerTest, UnreadableFoldersCountAsEmptyAndUnreadableRootsAreNotMeasured) {
    TempDir temp;
    // Opens the temporary folder to other users, so that the unprivileged user below can reach the
    // fixture at all.
    temp.allowOthers();
    FixtureTree tree(temp.path());
    tree.file("open/f", {.size = 12000});
    tree.file("locked/secret", {.size = 80000});
    tree.file("listOnly/hidden", {.size = 90000});
    tree.file("searchOnly/unlisted", {.size = 70000});
    // The modes are set after the files exist, as an owner without root rights could not create
    // anything in these folders afterwards. 0 forbids everything, 0444 lets names be listed but
    // not looked up, and 0111 lets known names be looked up but not listed. The sizer needs both
    // rights.
    test::setPermissions(tree.path("locked"), 0);
    test::setPermissions(tree.path("listOnly"), 0444);
    test::setPermissions(tree.path("searchOnly"), 0111);

    // Root passes over permission bits, so the measurements, and du with them, have to run as
    // another user for the modes to matter.
    test::runAsNobody([&] {
        // What could not be read makes the sum a lower bound.
        const DirectorySizeResult whole = measure(temp.path(), std::nullopt, "/nonexistent/home");
        EXPECT_EQ(whole, (DirectorySizeResult{allocatedBytes(tree.path("open/f")), false, true}));
        EXPECT_EQ(whole.bytes, duRegularFileBytes(temp.path()));
        for (const char* root : {"locked", "listOnly", "searchOnly"}) {
            SCOPED_TRACE(root);
            // As a root, the same folder is refused: bytes are absent and `incomplete` is false,
            // where below another folder it adds 0 and sets `incomplete`.
            EXPECT_EQ(measure(tree.path(root), std::nullopt, "/nonexistent/home"), DirectorySizeResult{});
        }
    });
}

// Below "/", child paths must still read "/a", not "//a", or exclusions and home media folders are missed.
// The fixture becomes "/" in a child process confined to it with chroot.
TEST(FastDirectorySizerTest, MeasuresTheFileSystemRoot) {
    TempDir temp;
    FixtureTree tree(temp.path());
    tree.file("excluded/big", {.size = 100000});
    tree.file("kept/small", {.size = 5000});
    tree.file("home/Music/Music/song", {.size = 70000});
    tree.file("home/Library/Containers/com.apple.Music/data", {.size = 60000});

    // chroot cannot simply be undone, so a child process makes the change and sends its outcome
    // back as one line of text. The child leaves through _exit, which runs no destructors, so the
    // temporary folder is left for the parent to remove.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // This text stands if chroot or chdir fails, and the parent turns it into a skipped test.
        std::string line = "not root";
        if (::chroot(temp.path().c_str()) == 0 && ::chdir("/") == 0) {
            const DirectorySizeResult result = measure("/", "/excluded", "/home");
            line = result.bytes
                       ? std::to_string(*result.bytes) + (result.skippedMediaLibrary ? " skipped" : "")
                       : "absent";
        }
        (void)!::write(report[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(report[1]);
    char buffer[128];
    std::string line;
    // read returns 0 only when every write end is closed, which is why the parent has closed its
    // own copy first; with that copy open, this loop would wait forever. The child is waited for
    // after its output has been read.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    if (line == "not root") GTEST_SKIP() << "chroot needs root";
    // The one file left to count is kept/small: big falls to the exclusion, and both media folders
    // to the home rules, which also gives " skipped". If the file occupies 8192 bytes, the line is
    // "8192 skipped".
    EXPECT_EQ(line, std::to_string(allocatedBytes(tree.path("kept/small"))) + " skipped");
}

TEST(FastDirectorySizerTest, SameResultWithoutHelpersAndEverySlotComesBack) {
    TempDir outside;
    TempDir temp;
    FixtureTree tree(temp.path());
    buildMixedTree(tree, outside.path());
    const std::string home = tree.path("home");
    HelperPool& pool = HelperPool::shared();
    const int free = pool.available();

    const DirectorySizeResult withHelpers = measure(temp.path(), std::nullopt, home);
    // Helpers have to be back by the time the measurement returns, not at some later moment.
    EXPECT_EQ(pool.available(), free);

    // Takes every free slot, so that the next walk finds nothing to borrow and the calling thread
    // does all the work.
    const int taken = pool.lend(free);
    const DirectorySizeResult alone = measure(temp.path(), std::nullopt, home);
    // Still 0 after the walk: it has not given back slots it never borrowed. The test then returns
    // what it took, as later tests count on a full pool.
    EXPECT_EQ(pool.available(), 0);
    pool.giveBack(taken);

    EXPECT_EQ(alone, withHelpers);
    // Ties the figure to du as well, since two equal results could both be wrong.
    EXPECT_EQ(alone.bytes,
              duRegularFileBytes(temp.path(),
                                 {tree.path("Photos Library.photoslibrary"), tree.path("home/Music/Music"),
                                  tree.path("home/Library/Containers/com.apple.Photos")}));
}

// Notes the fewest free helper slots seen while a measurement reported its folders.
class PoolWatcher : public ScanProgress {
public:
    // Starts at the free count when the watcher is made, so it must be made while nothing is
    // borrowed; it then keeps that value if no helper is seen at work.
    int fewestFree = HelperPool::shared().available();

protected:
    // The reported number is ignored; the call is just a moment during the walk at which to look
    // at the pool. Helpers may report at the same time as the caller, hence the lock.
    void itemsAdded(std::int64_t) override {
        std::lock_guard guard(lock_);
        fewestFree = std::min(fewestFree, HelperPool::shared().available());
    }

private:
    std::mutex lock_;
};

TEST(FastDirectorySizerTest, BorrowsHelpersOnlyOnceTheWalkHasMetEnoughWork) {
    struct Case {
        const char* label;
        int folders;
        int filesEach;
        bool helped;
    };
    // Neither 20 files in two folders nor 40 folders without files may bring in helpers, while 40
    // folders with 1200 files between them must. The point at which helpers join lies somewhere
    // between these, so changing it may call for new numbers here.
    const std::vector<Case> cases = {
        {"an application's small cache", 2, 10, false},
        {"many empty folders", 40, 0, false},
        {"a build cache of many folders of files", 40, 30, true},
    };
    const int budget = HelperPool::shared().available();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir temp;
        FixtureTree tree(temp.path());
        tree.file("top", {.size = 700});
        for (int f = 0; f < c.folders; ++f) {
            // Made explicitly because in the case without files nothing else would create the
            // folder.
            tree.folder("d" + std::to_string(f));
            for (int i = 0; i < c.filesEach; ++i)
                tree.file("d" + std::to_string(f) + "/f" + std::to_string(i), {.size = 100});
        }
        PoolWatcher watcher;
        const auto result = FastDirectorySizer::measureDirectorySize(
            temp.path(), std::nullopt, "/nonexistent/home", ScanControl({}, &watcher));
        // The lowest count falls below the full budget only if a slot was out while folders were
        // being reported.
        EXPECT_EQ(watcher.fewestFree < budget, c.helped);
        EXPECT_EQ(HelperPool::shared().available(), budget);
        EXPECT_EQ(result.value.bytes, duRegularFileBytes(temp.path()));
    }
}

// A measurement that takes folders measured before gives what walking them would have given, hard links
// across the boundary included; folders it does not know, or on another device, are walked.
TEST(FastDirectorySizerTest, TakesFoldersMeasuredBeforeAsIfItHadWalkedThem) {
    TempDir outside;
    TempDir temp;
    FixtureTree tree(temp.path());
    buildMixedTree(tree, outside.path());
    // Puts one more name of links/original inside "a/b", which is taken as known below. That file
    // now has links in two known trees and in folders that are walked, so its size must be merged
    // by inode to count once.
    tree.hardLink("a/b/c/linked-inside", "links/original");
    const std::string home = tree.path("home");
    ScanProgress walking;
    const DirectorySizeResult walked =
        FastDirectorySizer::measureDirectorySize(temp.path(), std::nullopt, home, ScanControl({}, &walking))
            .value;

    MeasuredTrees known;
    for (const char* folder : {"a/b", "spread", "home"}) {
        MeasuredTree measured;
        const auto inner =
            FastDirectorySizer::measureDirectorySize(tree.path(folder), std::nullopt, home, {}, &measured);
        ASSERT_TRUE(inner.value.bytes);
        EXPECT_EQ(measured.device, *FastDirectorySizer::readableDirectoryDevice(tree.path(folder)));
        known.emplace(tree.path(folder), std::move(measured));
    }
    // A stale figure for a folder on another device is never taken.
    MeasuredTree elsewhere;
    // Stands for a stale entry: this device number is meant to differ from that of the temporary
    // folder. If it were taken regardless, the total would grow by 1 GiB; instead "a" has to be
    // walked, and "a/b" inside it can still be taken from `known`.
    elsewhere.device = 12345;
    elsewhere.singleLinkBytes = 1 << 30;
    known.emplace(tree.path("a"), std::move(elsewhere));

    MeasuredTree whole;
    ScanProgress taking;
    const auto taken = FastDirectorySizer::measureDirectorySize(temp.path(), std::nullopt, home, known,
                                                                &whole, ScanControl({}, &taking));
    EXPECT_FALSE(taken.stopped);
    EXPECT_EQ(taken.value, walked);
    // The 60 folders below "spread", among others, were not read again.
    EXPECT_LT(taking.snapshot().items, walking.snapshot().items - 60);
    // Files with one link and files with several are held apart in the tree. Adding both must give
    // the measured total, which shows that the tree handed on is complete even where parts of it
    // were taken and not walked.
    std::int64_t fromTree = whole.singleLinkBytes;
    for (const auto& [inode, size] : whole.multiLinkSizes) fromTree += size;
    EXPECT_EQ(fromTree, walked.bytes);
    EXPECT_TRUE(whole.skippedMediaLibrary);
}

// Each folder directly inside the measured one, as the walk reports it, against a measurement of its own:
// the same result, or no report where that measurement gives no bytes or the walk left the folder out.
void expectChildrenMeasuredAlone(const std::string& root, const std::optional<std::string>& excluding,
                                 const std::string& home, const std::vector<std::string>& leftOut) {
    ChildFolderSizes children;
    const auto walked = FastDirectorySizer::measureWithChildren(root, excluding, home, children);
    EXPECT_FALSE(walked.stopped);
    // Asking for the children must not change the result of the folder itself.
    EXPECT_EQ(walked.value, measure(root, excluding, home));
    std::map<std::string, DirectorySizeResult> reported(children.begin(), children.end());
    // The map keeps one entry for each path, so equal sizes mean that no folder was reported
    // twice.
    EXPECT_EQ(reported.size(), children.size());
    std::size_t expectedCount = 0;
    for (const auto& item : std::filesystem::directory_iterator(root)) {
        // is_directory follows links, so a link to a folder has to be ruled out separately.
        if (!item.is_directory() || item.is_symlink()) continue;
        const std::string path = item.path().string();
        SCOPED_TRACE(path);
        // Measured without the exclusion, because a reported child promises the result of a
        // measurement of its own. A child whose walk lost something to the exclusion cannot keep
        // that promise and is named in `leftOut`.
        const DirectorySizeResult alone = measure(path, std::nullopt, home);
        const bool expected = alone.bytes && std::find(leftOut.begin(), leftOut.end(), path) == leftOut.end();
        const auto found = reported.find(path);
        // Fatal on purpose: the code below reads through `found`, which would be the end iterator
        // if an expected folder were not reported.
        ASSERT_EQ(found != reported.end(), expected);
        if (!expected) continue;
        ++expectedCount;
        EXPECT_EQ(found->second, alone);
    }
    // Catches reports of paths that the listing did not have, such as deeper folders.
    EXPECT_EQ(children.size(), expectedCount);
}

TEST(FastDirectorySizerTest, ReportsEachChildFolderAsItsOwnMeasurementWould) {
    TempDir outside;
    TempDir temp;
    temp.allowOthers();
    FixtureTree tree(temp.path());
    buildMixedTree(tree, outside.path());
    // Enough folders that helpers join the walk, and hard links within one child and across children.
    for (int i = 0; i < 300; ++i) tree.file("wide/d" + std::to_string(i) + "/f", {.size = 700});
    // Both names lie below the child "wide", which must count the file once, whereas
    // links/original is shared between children and must count in full in each of them.
    tree.hardLink("wide/d7/again", "wide/d3/f");
    tree.file("open/f", {.size = 12000});
    tree.file("locked/secret", {.size = 80000});
    tree.file("listOnly/hidden", {.size = 90000});
    tree.file("searchOnly/unlisted", {.size = 70000});
    test::setPermissions(tree.path("locked"), 0);
    test::setPermissions(tree.path("listOnly"), 0444);
    test::setPermissions(tree.path("searchOnly"), 0111);
    const std::string home = tree.path("home");

    struct Case {
        const char* name;
        std::optional<std::string> excluding;
        std::vector<std::string> leftOut;
    };
    // With "links" excluded, that child alone disappears; others sharing its file still report
    // their own figure. With "a/b" excluded, "a" must not be reported, since its walked sum lacks
    // what a measurement of its own would include.
    const std::vector<Case> cases{
        {"nothing excluded", std::nullopt, {}},
        {"a child excluded", tree.path("links"), {tree.path("links")}},
        {"a folder below a child excluded", tree.path("a/b"), {tree.path("a")}},
    };
    test::runAsNobody([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            expectChildrenMeasuredAlone(temp.path(), c.excluding, home, c.leftOut);
        }
    });
    // A stopped walk reports nothing.
    ChildFolderSizes children{{"stale", {}}};
    test::StopAfterItems progress(2);
    EXPECT_TRUE(
        FastDirectorySizer::measureWithChildren(temp.path(), std::nullopt, home, children, progress.control())
            .stopped);
    // The entry put in beforehand must be gone too, so a caller cannot take old sizes for the
    // result of a stopped walk.
    EXPECT_TRUE(children.empty());
}

// Folders at every depth, as the walk reports them with `keeping`, against measurements of their own; the
// paths expected among them and none other.
void expectFoldersMeasuredAlone(const std::string& root, const std::optional<std::string>& excluding,
                                const std::string& home, const FolderKeeping& keeping,
                                const std::vector<std::string>& expected) {
    ChildFolderSizes folders;
    const auto walked = FastDirectorySizer::measureWithFolders(root, excluding, home, keeping, folders);
    EXPECT_FALSE(walked.stopped);
    EXPECT_EQ(walked.value, measure(root, excluding, home));
    std::map<std::string, DirectorySizeResult> reported(folders.begin(), folders.end());
    EXPECT_EQ(reported.size(), folders.size());
    std::vector<std::string> paths;
    for (const auto& [path, result] : reported) {
        SCOPED_TRACE(path);
        EXPECT_EQ(result, measure(path, std::nullopt, home));
        paths.push_back(path);
    }
    std::vector<std::string> wanted = expected;
    // Paths read from the map are already in order, so the expected ones are sorted to match.
    // Comparing the lists finds missing folders as well as unwanted ones.
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(paths, wanted);
}

TEST(FastDirectorySizerTest, ReportsFoldersAtEveryDepthInsideLargeOnesAsTheirOwnMeasurementsWould) {
    TempDir temp;
    temp.allowOthers();
    FixtureTree tree(temp.path());
    // "big" holds 9 entries below it, "small" 3; hard links within one deep folder, across two of them,
    // and from a deep folder to one outside "big".
    tree.file("big/x/y/file", {.size = 5000});
    tree.hardLink("big/x/y/again", "big/x/y/file");
    tree.hardLink("big/x/z/same", "big/x/y/file");
    tree.file("big/w/one", {.size = 9000});
    tree.hardLink("small/s/linked", "big/w/one");
    tree.file("big/locked/secret", {.size = 8000});
    // A measurement of "locked" alone would be refused, so no case expects it, though it makes
    // "big" incomplete.
    test::setPermissions(tree.path("big/locked"), 0);
    tree.folder("big/Music/Music");  // a media library below home "big"
    // With this home folder, big/Music/Music is left out and never expected, while big/Music is an
    // ordinary folder of 0 bytes that has skipped a library.
    const std::string home = tree.path("big");
    // Enough folders that helpers join the walk.
    for (int i = 0; i < 300; ++i) tree.file("wide/d" + std::to_string(i) + "/f", {.size = 700});
    std::vector<std::string> wide;
    for (int i = 0; i < 300; ++i) wide.push_back(tree.path("wide/d" + std::to_string(i)));
    // Turns the relative names into full paths in its own copy; those in `more` are full paths
    // already.
    const auto paths = [&](std::vector<std::string> relative, const std::vector<std::string>& more = {}) {
        for (std::string& path : relative) path = tree.path(path);
        relative.insert(relative.end(), more.begin(), more.end());
        return relative;
    };

    struct Case {
        const char* name;
        std::optional<std::string> excluding;
        FolderKeeping keeping;
        std::vector<std::string> expected;
    };
    // With a limit of 5, big/x just qualifies: y, z and the three names inside them make 5
    // entries, so y and z are reported, but small/s is not. The cap of two applies to deeper
    // folders only: big/x with 5 entries and big/x/y with 2 come before those holding one.
    // Excluding one file withholds big, big/x and big/x/y, the folders around it, and not their
    // siblings.
    const std::vector<Case> cases{
        {"folders inside folders of 5 entries or more",
         std::nullopt,
         {.entriesInParent = 5, .maxFolders = 1000},
         paths({"big", "small", "wide", "big/x", "big/w", "big/Music", "big/x/y", "big/x/z"}, wide)},
        {"at most two deeper folders, the fullest first",
         std::nullopt,
         {.entriesInParent = 5, .maxFolders = 2},
         paths({"big", "small", "wide", "big/x", "big/x/y"})},
        {"a folder below the excluded one's parent",
         tree.path("big/x/y/again"),
         {.entriesInParent = 5, .maxFolders = 1000},
         paths({"small", "wide", "big/w", "big/Music", "big/x/z"}, wide)},
        {"only the folders directly inside",
         std::nullopt,
         {.entriesInParent = 1'000'000, .maxFolders = 1000},
         paths({"big", "small", "wide"})},
    };
    test::runAsNobody([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            expectFoldersMeasuredAlone(temp.path(), c.excluding, home, c.keeping, c.expected);
        }
    });
}

TEST(FastDirectorySizerTest, ManyMeasurementsAtOnceAgree) {
    TempDir outside;
    TempDir temp;
    FixtureTree tree(temp.path());
    buildMixedTree(tree, outside.path());
    const DirectorySizeResult expected = measure(temp.path(), std::nullopt, "/nonexistent/home");
    // Sized before the threads start, so each writes to an element of its own and the vector never
    // moves its elements.
    std::vector<DirectorySizeResult> results(8);
    {
        // The threads are joined when this vector goes out of scope at the end of the block, so
        // the results and the pool are read only after every caller has finished.
        std::vector<std::jthread> callers;
        for (auto& result : results)
            callers.emplace_back([&] { result = measure(temp.path(), std::nullopt, "/nonexistent/home"); });
    }
    for (const auto& result : results) EXPECT_EQ(result, expected);
    // Callers competing for the same slots must leave the pool exactly full; one slot lost or
    // returned twice would show here.
    EXPECT_EQ(HelperPool::shared().available(),
              HelperPool::helperBudget(std::thread::hardware_concurrency()));
}

TEST(FastDirectorySizerTest, AStoppedWalkEndsEarlyWithoutBytes) {
    TempDir temp;
    FixtureTree tree(temp.path());
    for (int i = 0; i < 400; ++i) tree.file("d" + std::to_string(i) + "/f", {.size = 100});

    ScanProgress whole;
    const auto complete = FastDirectorySizer::measureDirectorySize(
        temp.path(), std::nullopt, "/nonexistent/home", ScanControl({}, &whole));
    EXPECT_FALSE(complete.stopped);
    EXPECT_TRUE(complete.value.bytes.has_value());
    EXPECT_EQ(whole.snapshot().items, 401);  // the root and its folders
    // Progress adds up files with one link, so it equals the result here because the tree has no
    // hard links.
    EXPECT_EQ(whole.snapshot().bytes, *complete.value.bytes);
    EXPECT_EQ(whole.snapshot().stage, ScanStage::finished);

    // Asks for the stop after five folders out of 401. The bound of 100 below leaves room for
    // folders that other threads have in hand at that moment, yet fails if the walk runs on.
    test::StopAfterItems progress(5);
    const auto stopped = FastDirectorySizer::measureDirectorySize(temp.path(), std::nullopt,
                                                                  "/nonexistent/home", progress.control());
    EXPECT_TRUE(stopped.stopped);
    // The value is the default one: no partial sum is given, and neither flag is set.
    EXPECT_EQ(stopped.value, DirectorySizeResult{});
    // Every thread finishes the folder in hand, so a few more than five may be read, never most of them.
    EXPECT_LT(progress.snapshot().items, 100);
}

}  // namespace
}  // namespace novra
