#pragma once
// Finds files with identical content below one folder. Files are grouped by size first; only files of a
// shared size are read. Their first and last MiB are compared first, and only files over 1 MiB whose ends
// agree are read whole: side by side when few files share a size (ContentComparer), by SHA-256 digests of
// the ends and then of the whole content when many do. Every group carries the SHA-256 of its content.
// Hard links of one file count as one copy and are read once. Reads only.
//
// Left out: hidden items, symbolic links, package contents, media libraries, the user's Library folder when
// it is a direct entry of the scanned folder, whatever the path policy refuses, empty files, and cloud
// placeholders whose content is not on this machine (those are counted).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/safety/path_policy.h"
#include "app/engines/duplicates/duplicate_group.h"
#include "app/engines/duplicates/file_digester.h"
#include "app/engines/scan_errors.h"
#include "platform/fs/entry_info.h"

namespace novra {

struct DuplicateScanFilter {
    std::string homePath;  // the standardised real home folder, against which media libraries are recognised
    PathPolicy policy;     // whatever it refuses is left out
};

class DuplicateFinder {
public:
    static constexpr std::uint64_t hashChunkSize = 1024 * 1024;     // largest single read
    static constexpr std::uint64_t partialHashLimit = 1024 * 1024;  // bytes taken from each end
    static constexpr std::size_t maxConcurrentHashes = 6;
    static constexpr std::size_t maxConcurrentWalks = 6;

    // Called from the thread of `findDuplicates` or one of its workers, never two calls at once.
    using ProgressHandler = std::function<void(const DuplicateScanProgress&)>;

    struct Result {
        std::vector<DuplicateGroup> groups;  // largest waste first, then larger size, then smaller hexHash
        std::int64_t skippedCloud = 0;       // cloud placeholders left out
    };

    explicit DuplicateFinder(DuplicateScanFilter filter);

    // Scans the folder `root` (a final symbolic link is followed). Scans on one finder run one at a time.
    // Throws FileReadError(noSuchFile) when `root` is missing or no folder, FileReadError(noPermission) when
    // it cannot be read or listed, and CancellationError when `stop` is requested before the result is
    // complete. Files that cannot be read are left out silently.
    Result findDuplicates(const std::string& root, ProgressHandler onProgress, std::stop_token stop = {});

private:
    struct FileEntry {
        std::string url;
        std::uint64_t size = 0;
        std::optional<Date> createdAt;
        std::optional<Date> modifiedAt;
        fs::FileIdentity identifier;  // equal for hard links of one file
    };
    struct SubtreeScan {
        std::vector<FileEntry> entries;
        std::int64_t skippedCloud = 0;
    };
    struct Collected {
        std::vector<FileEntry> entries;  // by size descending, equal sizes ascending by path
        std::int64_t skippedCloud = 0;
    };
    enum class FileVerdict { keep, skip, cloud };
    using Digests = std::vector<std::optional<Sha256Digest>>;
    using DigestBuckets = std::vector<std::pair<Sha256Digest, std::vector<const FileEntry*>>>;

    Collected collectFiles(const std::string& root, std::size_t width, const std::stop_token& stop);
    SubtreeScan walkSubtree(const std::string& folder, const std::string& standardizedFolder,
                            const std::stop_token& stop) const;
    FileVerdict testFile(const std::string& url, std::string_view standardized,
                         const fs::EntryInfo& info) const;
    // One size shared by several names: its distinct files, each as its names in candidate order (the
    // names of one hard-linked file together).
    struct SameSize {
        std::uint64_t size = 0;
        std::vector<std::vector<const FileEntry*>> files;
    };
    static SameSize filesOf(const std::vector<FileEntry>& entries, std::size_t begin, std::size_t end);
    static std::vector<const FileEntry*> namesOf(const SameSize& group,
                                                 const std::vector<std::size_t>& files);
    // The digests held by two or more of `digests`, each with the indices holding it, ascending.
    static std::vector<std::pair<Sha256Digest, std::vector<std::size_t>>> sharedDigests(
        const Digests& digests);
    // The digest of both ends of each entry (of the whole entry up to 1 MiB); none where it was unreadable.
    Digests partialDigests(const std::vector<const FileEntry*>& entries, const std::stop_token& stop);
    // Per group, its files of identical whole content, by digest: side by side when the group is small
    // enough, else by digesting each file.
    std::vector<DigestBuckets> compareContents(const std::vector<SameSize>& groups,
                                               const std::stop_token& stop);
    static void appendGroups(const DigestBuckets& byDigest, std::uint64_t size,
                             std::vector<DuplicateGroup>& groups);
    void reportHashedBytes(std::uint64_t count);
    void reportCollected(std::int64_t added);

    const DuplicateScanFilter filter_;
    std::mutex scanMutex_;  // one scan at a time

    std::mutex progressMutex_;  // guards the handler and the fields it reports
    ProgressHandler onProgress_;
    std::int64_t collectedCount_ = 0;
    std::atomic<double> lastReportedFraction_{-1.0};  // written under progressMutex_
    std::atomic<std::uint64_t> hashedBytes_{0};
    std::atomic<std::uint64_t> totalHashBytes_{1};
};

}  // namespace novra
