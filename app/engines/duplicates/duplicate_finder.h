#pragma once
// Finds files with identical content below one folder. Files are grouped by size first; only files of a
// shared size are screened by the path policy and read. A fingerprint of each one's first page (HeadReader)
// rules out most files that merely share a size; of the rest, the first and last MiB are compared first,
// and only files over 1 MiB whose ends agree are read whole: side by side when few files are left
// (ContentComparer), by SHA-256 digests of the ends and then of the whole content when many are. Every
// group carries the SHA-256 of its content. Hard links of one file count as one copy and are read once.
// Reads only.
//
// Left out: hidden items, symbolic links, package contents, media libraries, the user's Library folder when
// it is a direct entry of the scanned folder, whatever the path policy refuses, empty files, and cloud
// placeholders whose content is not on this machine (those are counted).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/safety/path_policy.h"
#include "app/engines/duplicates/duplicate_group.h"
#include "app/engines/duplicates/file_digester.h"
#include "app/engines/scan_control.h"
#include "app/engines/scan_errors.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"

namespace novra {

struct DuplicateScanFilter {
    // The standardised home folder of the user the scan is for: media libraries are recognised against it,
    // and its "Library" is left out when it is a direct entry of the scanned folder.
    std::string homePath;
    PathPolicy policy;  // whatever it refuses is left out
};

class DuplicateFinder {
public:
    static constexpr std::uint64_t hashChunkSize = 1024 * 1024;     // largest single read
    static constexpr std::uint64_t partialHashLimit = 1024 * 1024;  // bytes taken from each end
    static constexpr std::size_t maxConcurrentHashes = 6;
    static constexpr std::size_t maxConcurrentWalks = 6;

    struct Result {
        std::vector<DuplicateGroup> groups;  // largest waste first, then larger size, then smaller hexHash
        std::int64_t skippedCloud = 0;       // cloud placeholders left out
        // The folders (and entries) that could not be read, so that their files were not compared: roots
        // left out of a scan of several and folders below them, sorted.
        std::vector<std::string> unreadable{};
        // The roots the path policy refuses together with everything in them, so that nothing in them was
        // compared, in the order given.
        std::vector<std::string> protectedRoots{};
    };

    explicit DuplicateFinder(DuplicateScanFilter filter);

    // Scans the folder `root` (a final symbolic link is followed). Scans on one finder run one at a time.
    // Throws FileReadError(noSuchFile) when `root` is missing or no folder, FileReadError(noPermission) when
    // it cannot be read or listed. A root the policy refuses with all it holds is not scanned; the result
    // names it in `protectedRoots`. Files that cannot be read are left out silently; folders below it that
    // cannot be read are left out and listed in the result's `unreadable`. A scan stopped before
    // its result was complete gives a stopped result with no groups: a partial comparison proves nothing.
    // Progress: stage collecting (items = files found so far, before the policy screens those of shared
    // sizes), then comparing (bytes of totalBytes: the estimated reading work done, names of one
    // hard-linked file and files never read, or ruled out by their first page, counting as done).
    ScanResult<Result> findDuplicates(const std::string& root, ScanControl control = {});
    // Scans the folders `roots` as one, so that files with identical content are grouped across them. A
    // folder given twice, or inside another of them, is scanned once, as part of the outer one. Folders
    // that are missing, no folders or cannot be read are left out (those that exist are listed in
    // `unreadable`), as are those the policy refuses wholly (listed in `protectedRoots`); when none can be
    // read and none was refused this throws as the scan of one folder does for the first of them. Progress as
    // for one folder.
    ScanResult<Result> findDuplicates(const std::vector<std::string>& roots, ScanControl control = {});

private:
    // A folder that holds collected files, as walked and standardised.
    struct Folder {
        std::string url;
        std::string standardized;
    };
    // Paths kept for the whole scan, each followed by a NUL, in blocks that never move: a scan of many
    // small files keeps hundreds of thousands of them, which one allocation each would cost dearly.
    class PathStore {
    public:
        std::string_view add(std::string_view path);
        void takeFrom(PathStore& other);  // keeps `other`'s paths valid

    private:
        std::vector<std::unique_ptr<char[]>> blocks_;
        std::size_t used_ = 0;      // in the last block
        std::size_t capacity_ = 0;  // of the last block
    };
    struct FileEntry {
        std::string_view url;  // in the scan's path store, followed by a NUL
        std::uint64_t size = 0;
        std::optional<Date> createdAt;
        std::optional<Date> modifiedAt;
        fs::FileIdentity identifier;   // equal for hard links of one file
        std::uint32_t folder = 0;      // its folder in the scan's list; the root's files are in folder 0
        std::uint32_t nameOffset = 0;  // where its name starts in `url`
    };
    // What the listing saw of a file: each read opens it only while it is still that file, unmodified.
    static ListedFile listedOf(const FileEntry& entry) {
        return {entry.identifier, entry.size, entry.modifiedAt};
    }
    struct SubtreeScan {
        std::vector<Folder> folders;  // the walked folder first
        PathStore paths;              // of the entries
        std::vector<FileEntry> entries;
        std::int64_t skippedCloud = 0;
        std::vector<std::string> unreadable;
    };
    struct Collected {
        std::vector<Folder> folders;     // the root first
        PathStore paths;                 // of the entries
        std::vector<FileEntry> entries;  // of shared sizes only: by size descending, equal sizes by path
        std::int64_t skippedCloud = 0;
        std::vector<std::string> unreadable;
        std::vector<std::string> protectedRoots;
    };
    enum class FileVerdict { keep, skip, cloud };
    using Digests = std::vector<std::optional<Sha256Digest>>;
    using DigestBuckets = std::vector<std::pair<Sha256Digest, std::vector<const FileEntry*>>>;
    // The names of one file in candidate order: nearly always one, which is held without an allocation.
    class Names {
    public:
        Names(const FileEntry* first) : first_(first) {}  // NOLINT: a name converts to the list of it alone
        const FileEntry* front() const { return first_; }
        void push_back(const FileEntry* name) { more_.push_back(name); }
        void appendTo(std::vector<const FileEntry*>& names) const {
            names.push_back(first_);
            names.insert(names.end(), more_.begin(), more_.end());
        }

    private:
        const FileEntry* first_;
        std::vector<const FileEntry*> more_;
    };
    // One size shared by several names: its distinct files, each as its names (the names of one
    // hard-linked file together).
    struct SameSize {
        std::uint64_t size = 0;
        std::vector<Names> files;
    };
    // The sizes worth reading, split by how their files are compared, and the reading work they estimate.
    struct ComparisonPlan {
        std::vector<SameSize> sideBySide;  // few enough files to be read side by side
        std::vector<SameSize> wide;        // so many files that their ends are digested first
        std::uint64_t estimate = 0;
        std::uint64_t doneWithoutReading = 0;
    };
    // Groups proved by the digests of their ends alone (files of at most 1 MiB), by size.
    using ConfirmedGroups = std::vector<std::pair<std::uint64_t, DigestBuckets>>;

    // Throws FileReadError when `root` is no readable folder.
    static void checkRoot(const std::string& root);
    // The roots worth scanning: each once, none inside another; the first of them alone may throw.
    static std::vector<std::string> outermostRoots(const std::vector<std::string>& roots);
    ScanResult<Result> scanRoots(const std::vector<std::string>& roots, ScanControl control);
    // The files below `roots` (folders 0 … roots − 1 of the result, in order). A root that cannot be
    // listed throws when it is the only one and is left out otherwise; when every root is left out, the
    // first one's error is thrown.
    Collected collectFiles(const std::vector<std::string>& roots, std::size_t width);
    // The entries of `lists` whose size another entry shares and that are neither media-library content nor
    // refused by the policy, ordered as `Collected::entries` (sizes that keep a single file are left out).
    std::vector<FileEntry> keepSharedSizes(const std::vector<std::vector<FileEntry>*>& lists,
                                           const std::vector<Folder>& folders) const;
    static ComparisonPlan planComparisons(const std::vector<FileEntry>& entries);
    // Splits every planned group by the fingerprints of its files' first page, drops the files left alone
    // and plans the parts anew (a wide group may part into groups few enough to be read side by side).
    void splitByHeads(ComparisonPlan& plan, const std::vector<Folder>& folders);
    // Digests the ends of the wide groups' files: small files are confirmed by that, large files whose ends
    // agree join the side-by-side comparisons.
    ConfirmedGroups compareEnds(ComparisonPlan& plan);
    static std::vector<DuplicateGroup> assembleGroups(const ConfirmedGroups& confirmed,
                                                      const std::vector<SameSize>& sideBySide,
                                                      const std::vector<DigestBuckets>& compared);
    SubtreeScan walkSubtree(const std::string& folder, const std::string& standardizedFolder) const;
    // The file test without the path checks, which keepSharedSizes makes later for the files it keeps;
    // only a possible cloud placeholder is tested in full at once, as refusal takes precedence over counting.
    FileVerdict testFile(const FileEntry& entry, const fs::EntryInfo& info,
                         const std::vector<Folder>& folders) const;
    bool refused(const FileEntry& entry, const std::vector<Folder>& folders) const;
    // Whether the policy refuses `standardized`, a standardised folder's path with plain names appended.
    bool policyRefuses(const std::string& standardized) const;
    // Whether the policy refuses the folder `standardized` and each of the entries `listed` in it that a
    // scan would look at, so that nothing in it could be compared.
    bool refusesWholly(const std::string& standardized, const std::vector<fs::DirectoryEntry>& listed) const;
    static SameSize filesOf(const std::vector<FileEntry>& entries, std::size_t begin, std::size_t end);
    static std::vector<const FileEntry*> namesOf(const SameSize& group,
                                                 const std::vector<std::size_t>& files);
    // The digests held by two or more of `digests`, each with the indices holding it, ascending.
    static std::vector<std::pair<Sha256Digest, std::vector<std::size_t>>> sharedDigests(
        const Digests& digests);
    // The digest of both ends of each entry (of the whole entry up to 1 MiB); none where it was unreadable.
    Digests partialDigests(const std::vector<const FileEntry*>& entries);
    // Per group, its files of identical whole content, by digest: side by side when the group is small
    // enough, else by digesting each file.
    std::vector<DigestBuckets> compareContents(const std::vector<SameSize>& groups);
    static void appendGroups(const DigestBuckets& byDigest, std::uint64_t size,
                             std::vector<DuplicateGroup>& groups);
    void throwIfStopped() const;

    const DuplicateScanFilter filter_;
    std::mutex scanMutex_;           // one scan at a time
    ScanControl control_;            // the running scan's, set under scanMutex_
    std::uint32_t rootFolders_ = 1;  // the running scan's roots are its first folders
};

}  // namespace novra
