#pragma once
// Sorts files of one size into classes of identical content by reading them side by side, chunk by chunk:
// first both ends, then the middle, so that files differing near an end are read no further than the ends.
// Each file is read once and only as long as it still matches another one, and each class is digested
// once rather than each of its files: SHA-256 is paid per class, comparison per file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/engines/duplicates/file_digester.h"
#include "app/engines/duplicates/sha256_state.h"

namespace novra {

class ContentComparer {
public:
    struct File {
        std::string path;
        ListedFile listed;  // every file of one call has the same listed size
    };
    struct Identical {
        Sha256Digest digest;               // of the whole content of every file of the class
        std::vector<std::size_t> members;  // indices into the files given, ascending; two or more
    };
    // Called with byte counts as work is done: each read, and the unread rest of a file that left the
    // comparison, so that the counts of one call add up to the sizes of the files given.
    using WorkReport = std::function<void(std::uint64_t bytes)>;

    // The most files compared side by side: each needs a descriptor and, when contents part, a buffer.
    static constexpr std::size_t maxFiles = 32;

    // `chunkSize` is the largest single read; `endLength` the bytes of each end compared before the middle.
    ContentComparer(std::size_t chunkSize, std::uint64_t endLength);
    ~ContentComparer();
    ContentComparer(const ContentComparer&) = delete;
    ContentComparer& operator=(const ContentComparer&) = delete;

    // The classes of two or more files whose contents are equal, in the order of their first members.
    // Files given should be distinct (no two names of one hard-linked file); at most `maxFiles` of them.
    // A file that cannot be opened or read, is not the listed file, or changes size while read is in no
    // class. Nothing when `stop` is requested before the comparison is over.
    std::optional<std::vector<Identical>> compare(const std::vector<File>& files, std::stop_token stop,
                                                  const WorkReport& report);
    // Two comparisons at once, each as `compare` would make it: read chunk by chunk in turn, so that their
    // digests are fed two at a time (SHA-256 of two streams together costs little more than of one where
    // the processor interleaves them).
    std::optional<std::pair<std::vector<Identical>, std::vector<Identical>>> comparePair(
        const std::vector<File>& first, const std::vector<File>& second, std::stop_token stop,
        const WorkReport& report);

private:
    struct Buffers;
    struct Class;
    class Run;

    std::size_t chunkSize_;
    std::uint64_t endLength_;
    std::unique_ptr<Buffers> buffers_[2];  // one set for each comparison of a pair
};

}  // namespace novra
