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
#include "app/engines/scan_errors.h"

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
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    ::close(fd);
    if (!read) return std::nullopt;
    return children;
}

struct ScanJob {
    std::string folder;
    std::shared_ptr<DirectorySizeCache> cache;
    std::string homePath;
    DirectoryMeasurer measure;

    ScanEntry entryOf(const Child& child, std::stop_token stop) const {
        if (stop.stop_requested()) throw CancellationError();
        ScanEntry entry;
        entry.url = fs::appendingPathComponent(folder, child.name);
        entry.isDirectory = child.info && child.info->isDirectory();
        entry.isReadable = ::access(entry.url.c_str(), R_OK) == 0;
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
        const std::stop_token stop = sender.stopToken();
        std::error_code error;
        const auto children = listChildren(folder, error);
        if (!children) {
            sender.fail(errorOf(error));
            return;
        }
        try {
            parallelFor(
                DiskScanner::kMaxConcurrentDirectories, children->size(),
                [&](std::size_t i) { sender.send(entryOf((*children)[i], stop)); }, stop);
        } catch (...) {
            sender.fail(std::current_exception());
            return;
        }
        if (stop.stop_requested()) {
            sender.fail(std::make_exception_ptr(CancellationError()));
        } else {
            sender.close();
        }
    }
};

}  // namespace

DirectoryMeasurer fastDirectoryMeasurer() {
    return [](const std::string& path, std::string_view homePath, std::stop_token stop) {
        return FastDirectorySizer::measureDirectorySize(path, std::nullopt, homePath, {}, std::move(stop));
    };
}

DiskScanner::Stream::~Stream() {
    // Stop first: the worker may be waiting for measurements that only end once the scan is stopped.
    receiver_.cancel();
    if (worker_.joinable()) worker_.join();
}

std::optional<ScanEntry> DiskScanner::Stream::next() { return receiver_.receive(); }

DiskScanner::Stream DiskScanner::scan(const std::string& url, std::shared_ptr<DirectorySizeCache> cache,
                                      std::string homePath) const {
    Stream stream;
    auto [sender, receiver] = Channel<ScanEntry>::create();
    stream.receiver_ = std::move(receiver);
    std::string folder = fs::standardizePath(url);
    if (isMediaLibraryPath(folder, homePath)) {
        sender.close();
        return stream;
    }
    stream.worker_ = std::jthread(
        [sender = std::move(sender), job = ScanJob{std::move(folder), std::move(cache), std::move(homePath),
                                                   measure_}] { job.run(sender); });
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
        .finalize();
}
