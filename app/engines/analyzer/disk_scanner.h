#pragma once
// Lists one folder for the disk analyzer: one entry per item directly inside it, each with its size, every
// subfolder measured completely (or taken from the size cache). Entries arrive as they are sized, in
// batches that never wait for a measurement, so large folders do not hold up small ones. Never removes
// anything.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/core/model/uuid.h"
#include "app/engines/analyzer/directory_size_cache.h"
#include "app/engines/scan_control.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/async/channel.h"
#include "platform/fs/entry_info.h"

namespace novra {

// One item directly inside the scanned folder.
struct ScanEntry {
    Uuid id = Uuid::random();  // new for every entry
    std::string url;           // the folder's standardised path and the item's name
    bool isDirectory = false;  // a real folder; a link to one is not
    // A folder's measured bytes; anything else's allocated size. Absent when it could not be had.
    std::optional<std::int64_t> allocatedBytes;
    bool isReadable = false;  // this user may read it
    // What stood at `url` when it was listed; absent when the item could not be examined.
    std::optional<fs::EntryIdentity> identity;
    // What the scan's protection check said of it (why it may not be moved); none without a check.
    std::optional<std::string> protectionReason{};

    friend bool operator==(const ScanEntry&, const ScanEntry&) = default;
};

// Why moving the item at a path would be refused; none when it may be moved. One is made for each sizing
// thread of a scan and asked about every entry that thread sized, before the entry is sent, so the check
// runs on the scan's threads and may keep what it worked out for the next entry of the folder.
using ProtectionCheck = std::function<std::optional<std::string>(const std::string& path)>;
using ProtectionCheckMaker = std::function<ProtectionCheck()>;

// Measures one folder below `homePath`'s media rules, stopping early when `stop` is requested.
using DirectoryMeasurer = std::function<DirectorySizeResult(const std::string& path,
                                                            std::string_view homePath, std::stop_token stop)>;

// The fast sizer, with nothing excluded and no progress.
DirectoryMeasurer fastDirectoryMeasurer();

class DiskScanner {
public:
    static constexpr std::size_t kMaxConcurrentDirectories = 6;

    // The entries of one scan. Dropping it stops the scan: items not yet sized are not sized, measurements
    // in progress stop at their next folder and store nothing in the cache; the destructor waits for that.
    class Stream {
    public:
        Stream(Stream&&) noexcept = default;
        Stream& operator=(Stream&&) = delete;
        ~Stream();

        // The next entry, waiting for one. None once the scan is over (also after an error was thrown).
        // Rethrows the folder's listing error as std::system_error.
        std::optional<ScanEntry> next();
        // As next(), but every entry that arrived together (at least one): the sized entries travel in
        // batches, so a consumer of many entries takes them without waiting once for each.
        std::optional<std::vector<ScanEntry>> nextBatch();

        // After next() gave none: true when the scan was stopped before every item was sized.
        bool stopped() const { return stopped_ && stopped_->load(std::memory_order_acquire); }

    private:
        friend class DiskScanner;
        Stream() = default;
        Channel<std::vector<ScanEntry>>::Receiver receiver_;
        std::vector<ScanEntry> pending_;  // the batch next() takes from, from `taken_` on
        std::size_t taken_ = 0;
        std::shared_ptr<std::atomic<bool>> stopped_;
        std::jthread worker_;
    };

    DiskScanner() : DiskScanner(fastDirectoryMeasurer()) {}
    explicit DiskScanner(DirectoryMeasurer measure) : measure_(std::move(measure)) {}

    // Starts listing `url` and returns at once. Subfolders are measured at most kMaxConcurrentDirectories at
    // a time and stored in `cache` (when given), whose fresh results are used instead of measuring.
    // `homePath` is the home folder of the user the scan is for, against which media libraries are
    // recognised. A folder that is a media library gives an empty stream; one that cannot be listed a
    // stream that ends with the listing's error and no entries. Entries come in the order they are sized.
    // A stop request (or dropping the stream) ends the stream after the items in hand; stopped() then says
    // so. Progress: stage measuring, totalItems = the folder's items, items and bytes = those sized so far.
    // `protection`, when given, makes the check that fills each entry's protectionReason (its error ends
    // the stream as a listing error does).
    Stream scan(const std::string& url, std::shared_ptr<DirectorySizeCache> cache, std::string homePath,
                ProtectionCheckMaker protection = {}, ScanControl control = {}) const;

private:
    DirectoryMeasurer measure_;
};

}  // namespace novra

template <>
struct std::hash<novra::ScanEntry> {
    std::size_t operator()(const novra::ScanEntry& entry) const noexcept;
};
