#include "app/engines/analyzer/disk_scanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

struct Child {
    std::string name;
    std::optional<fs::EntryInfo> info;  // none when the item could not be examined
};

std::exception_ptr errorOf(std::error_code code) { return std::make_exception_ptr(std::system_error(code)); }

// The folder's direct children in directory order, also those that cannot be examined; or the error.
std::optional<std::vector<Child>> listChildren(const std::string& folder, std::error_code& error) {
    // A folder the user reached through a link is listed like any other.
    const UniqueFd descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = descriptor.get();
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    std::vector<Child> children;
    const bool read = fs::readDirectoryAt(
        fd, false,
        [&](std::string_view name, const fs::EntryInfo& info) {
            children.push_back({std::string(name), info});
        },
        [&](std::string_view name, std::error_code) {
            children.push_back({std::string(name), std::nullopt});
        },
        error);
    if (!read) return std::nullopt;
    return children;
}

struct ScanJob {
    std::string folder;
    std::shared_ptr<DirectorySizeCache> cache;
    std::string homePath;
    DirectoryMeasurer measure;
    ScanControl control;
    std::shared_ptr<std::atomic<bool>> stopped;

    ScanEntry entryOf(const Child& child, std::stop_token stop) const {
        ScanEntry entry;
        entry.url = fs::appendingPathComponent(folder, child.name);
        entry.isDirectory = child.info && child.info->isDirectory();
        entry.isReadable = ::access(entry.url.c_str(), R_OK) == 0;
        if (child.info) entry.identity = child.info->entryIdentity();
        if (entry.isDirectory) {
            if (auto cached = cache ? cache->lookup(entry.url) : std::nullopt) {
                entry.allocatedBytes = cached->bytes;
            } else {
                const DirectorySizeResult result = measure(entry.url, homePath, stop);
                // A measurement cut short by the stop may be partial; it must not outlive this scan.
                if (result.bytes && cache && !stop.stop_requested()) cache->store(result, entry.url);
                entry.allocatedBytes = result.bytes;
            }
        } else if (child.info) {
            entry.allocatedBytes = static_cast<std::int64_t>(child.info->allocatedSize);
        }
        return entry;
    }

    void run(const Channel<ScanEntry>::Sender& sender) const {
        // Either the consumer going away or the caller's own stop ends the scan.
        std::stop_source stopping;
        std::stop_callback onConsumerGone(sender.stopToken(), [&stopping] { stopping.request_stop(); });
        std::stop_callback onStop(control.stopToken(), [&stopping] { stopping.request_stop(); });
        const std::stop_token stop = stopping.get_token();
        control.setStage(ScanStage::measuring);
        std::error_code error;
        const auto children = listChildren(folder, error);
        if (!children) {
            control.setStage(ScanStage::finished);
            sender.fail(errorOf(error));
            return;
        }
        control.addTotalItems(static_cast<std::int64_t>(children->size()));
        try {
            parallelFor(
                DiskScanner::kMaxConcurrentDirectories, children->size(),
                [&](std::size_t i) {
                    if (stop.stop_requested()) return;
                    ScanEntry entry = entryOf((*children)[i], stop);
                    control.addBytes(entry.allocatedBytes.value_or(0));
                    control.addItems(1);
                    sender.send(std::move(entry));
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

std::optional<ScanEntry> DiskScanner::Stream::next() { return receiver_.receive(); }

DiskScanner::Stream DiskScanner::scan(const std::string& url, std::shared_ptr<DirectorySizeCache> cache,
                                      std::string homePath, ScanControl control) const {
    Stream stream;
    auto [sender, receiver] = Channel<ScanEntry>::create();
    stream.receiver_ = std::move(receiver);
    stream.stopped_ = std::make_shared<std::atomic<bool>>(false);
    std::string folder = fs::standardizePath(url);
    if (isMediaLibraryPath(folder, homePath)) {
        stream.stopped_->store(control.stopRequested());
        control.setStage(ScanStage::finished);
        sender.close();
        return stream;
    }
    stream.worker_ =
        std::jthread([sender = std::move(sender),
                      job = ScanJob{std::move(folder), std::move(cache), std::move(homePath), measure_,
                                    std::move(control), stream.stopped_}] { job.run(sender); });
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
