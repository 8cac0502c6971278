#include "app/engines/analyzer/disk_scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "platform/async/work_pool.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

std::exception_ptr errorOf(std::error_code code) { return std::make_exception_ptr(std::system_error(code)); }

// The names of the folder's direct children in directory order, or the error. Nothing is examined yet:
// the sizing threads examine the children, so a large folder is not read on one thread first.
std::optional<std::vector<std::string>> listNames(int folderFd, std::error_code& error) {
    // A second descriptor for the reading stream, which closes it; `folderFd` stays the caller's.
    DIR* stream = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!stream) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* record = ::readdir(stream)) {
        const char* name = record->d_name;
        if (name[0] != '.' || (name[1] != '\0' && (name[1] != '.' || name[2] != '\0')))
            names.emplace_back(name);
        errno = 0;
    }
    const int failure = errno;
    ::closedir(stream);
    if (failure != 0) {
        error = std::error_code(failure, std::generic_category());
        return std::nullopt;
    }
    return names;
}

struct ScanJob {
    std::string folder;
    std::shared_ptr<DirectorySizeCache> cache;
    std::string homePath;
    DirectoryMeasurer measure;
    ProtectionCheckMaker protection;
    ScanControl control;
    std::shared_ptr<std::atomic<bool>> stopped;

    // The entry for `name` inside the open folder `folderFd`: examined there (an item that cannot be
    // examined has no identity and no size), a folder sized from the cache or measured. None when the item
    // was gone before it could be examined. `measuring` is called before a folder is measured.
    template <class BeforeMeasuring>
    std::optional<ScanEntry> entryOf(int folderFd, const std::string& name, std::stop_token stop,
                                     BeforeMeasuring&& measuring) const {
        std::error_code error;
        const std::optional<fs::EntryInfo> info = fs::entryInfoAt(folderFd, name.c_str(), error);
        if (!info && error == std::errc::no_such_file_or_directory) return std::nullopt;
        ScanEntry entry;
        entry.url = fs::appendingPathComponent(folder, name);
        entry.isDirectory = info && info->isDirectory();
        // As access() on the path, without walking the folder's path again for each item.
        entry.isReadable = ::faccessat(folderFd, name.c_str(), R_OK, 0) == 0;
        if (info) entry.identity = info->entryIdentity();
        if (entry.isDirectory) {
            if (auto cached = cache ? cache->lookup(entry.url) : std::nullopt) {
                entry.allocatedBytes = cached->bytes;
            } else {
                measuring();
                const DirectorySizeResult result = measure(entry.url, homePath, stop);
                // A measurement cut short by the stop may be partial; it must not outlive this scan.
                if (result.bytes && cache && !stop.stop_requested()) cache->store(result, entry.url);
                entry.allocatedBytes = result.bytes;
            }
        } else if (info) {
            entry.allocatedBytes = static_cast<std::int64_t>(info->allocatedSize);
        }
        return entry;
    }

    void run(const Channel<std::vector<ScanEntry>>::Sender& sender) const {
        // Either the consumer going away or the caller's own stop ends the scan.
        std::stop_source stopping;
        std::stop_callback onConsumerGone(sender.stopToken(), [&stopping] { stopping.request_stop(); });
        std::stop_callback onStop(control.stopToken(), [&stopping] { stopping.request_stop(); });
        const std::stop_token stop = stopping.get_token();
        control.setStage(ScanStage::measuring);
        std::error_code error;
        // A folder the user reached through a link is listed like any other.
        const UniqueFd descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int fd = descriptor.get();
        if (fd < 0) error = std::error_code(errno, std::generic_category());
        const auto names = fd < 0 ? std::nullopt : listNames(fd, error);
        if (!names) {
            control.setStage(ScanStage::finished);
            sender.fail(errorOf(error));
            return;
        }
        control.addTotalItems(static_cast<std::int64_t>(names->size()));
        std::atomic<std::size_t> nextName{0};
        try {
            // Each sizing thread takes the next item in turn and sends what it sized in batches: a batch
            // leaves before each measurement, so a large folder never holds up what was sized before it.
            parallelFor(
                DiskScanner::kMaxConcurrentDirectories, DiskScanner::kMaxConcurrentDirectories,
                [&](std::size_t) {
                    const ProtectionCheck check = protection ? protection() : ProtectionCheck();
                    std::vector<ScanEntry> batch;
                    const auto flush = [&] {
                        if (batch.empty()) return;
                        sender.send(std::move(batch));
                        batch = {};
                    };
                    while (!stop.stop_requested()) {
                        const std::size_t i = nextName.fetch_add(1, std::memory_order_relaxed);
                        if (i >= names->size()) break;
                        std::optional<ScanEntry> entry = entryOf(fd, (*names)[i], stop, flush);
                        if (!entry) {
                            control.addTotalItems(-1);
                            continue;
                        }
                        if (check) entry->protectionReason = check(entry->url);
                        control.addBytes(entry->allocatedBytes.value_or(0));
                        control.addItems(1);
                        batch.push_back(std::move(*entry));
                        if (batch.size() >= kEntriesPerBatch) flush();
                    }
                    flush();
                },
                stop);
        } catch (...) {
            control.setStage(ScanStage::finished);
            sender.fail(std::current_exception());
            return;
        }
        stopped->store(stop.stop_requested(), std::memory_order_release);
        control.setStage(ScanStage::finished);
        sender.close();
    }

    // At most this many sized entries go out in one message.
    static constexpr std::size_t kEntriesPerBatch = 1024;
};

}  // namespace

DirectoryMeasurer fastDirectoryMeasurer() {
    return [](const std::string& path, std::string_view homePath, std::stop_token stop) {
        return FastDirectorySizer::measureDirectorySize(path, std::nullopt, homePath, std::move(stop)).value;
    };
}

DiskScanner::Stream::~Stream() {
    // Stop first: the worker may be waiting for measurements that only end once the scan is stopped.
    receiver_.cancel();
    if (worker_.joinable()) worker_.join();
}

std::optional<ScanEntry> DiskScanner::Stream::next() {
    while (taken_ >= pending_.size()) {
        std::optional<std::vector<ScanEntry>> batch = receiver_.receive();
        if (!batch) return std::nullopt;
        pending_ = std::move(*batch);
        taken_ = 0;
    }
    return std::move(pending_[taken_++]);
}

std::optional<std::vector<ScanEntry>> DiskScanner::Stream::nextBatch() {
    if (taken_ < pending_.size()) {
        std::vector<ScanEntry> rest(
            std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(taken_)),
            std::make_move_iterator(pending_.end()));
        pending_.clear();
        taken_ = 0;
        return rest;
    }
    return receiver_.receive();
}

DiskScanner::Stream DiskScanner::scan(const std::string& url, std::shared_ptr<DirectorySizeCache> cache,
                                      std::string homePath, ProtectionCheckMaker protection,
                                      ScanControl control) const {
    Stream stream;
    auto [sender, receiver] = Channel<std::vector<ScanEntry>>::create();
    stream.receiver_ = std::move(receiver);
    stream.stopped_ = std::make_shared<std::atomic<bool>>(false);
    std::string folder = fs::standardizePath(url);
    if (isMediaLibraryPath(folder, homePath)) {
        stream.stopped_->store(control.stopRequested());
        control.setStage(ScanStage::finished);
        sender.close();
        return stream;
    }
    stream.worker_ = std::jthread(
        [sender = std::move(sender),
         job = ScanJob{std::move(folder), std::move(cache), std::move(homePath), measure_,
                       std::move(protection), std::move(control), stream.stopped_}] { job.run(sender); });
    return stream;
}

}  // namespace novra

std::size_t std::hash<novra::ScanEntry>::operator()(const novra::ScanEntry& entry) const noexcept {
    return novra::Hasher()
        .combine(entry.id)
        .combine(entry.url)
        .combine(entry.isDirectory)
        .combine(entry.allocatedBytes)
        .combine(entry.isReadable)
        .combine(entry.identity.has_value())
        .combine(entry.identity ? entry.identity->file.inode : 0)
        .finalize();
}
