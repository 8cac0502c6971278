#include "app/engines/installers/installer_finder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "app/core/text/lowercase.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

// The packages and images a user downloads to install something. An AppImage is the application itself,
// so it is not one of them.
constexpr std::array<std::string_view, 7> kInstallerExtensions{"deb",  "rpm", "flatpakref", "flatpakrepo",
                                                               "snap", "run", "iso"};
constexpr std::string_view kArchiveExtension = "zip";

// The name test, which needs no file-system call except for a zip archive's folder.
bool qualifiesByName(const std::string& item, const std::optional<std::string>& downloadsPath) {
    const std::string extension = asciiLowercased(fs::pathExtension(item));
    if (std::find(kInstallerExtensions.begin(), kInstallerExtensions.end(), extension) !=
        kInstallerExtensions.end()) {
        return true;
    }
    if (extension != kArchiveExtension || !downloadsPath) return false;
    return fs::resolveSymlinks(fs::deletingLastPathComponent(item)) == *downloadsPath;
}

struct RootListing {
    std::vector<std::string> subfolders;
    std::vector<InstallerFile> installers;
};

// The root is the caller's choice, so a link to it is followed, unlike every entry below it.
bool listRoot(const std::string& root, const std::string& source,
              const std::optional<std::string>& downloadsPath, const std::string& homePath,
              RootListing& listing) {
    const UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = descriptor.get();
    if (fd < 0) return false;
    std::vector<fs::DirectoryEntry> children;
    std::error_code error;
    const bool read = fs::readDirectoryAt(
        fd, /*skipHidden=*/true,
        [&children](std::string_view name, const fs::EntryInfo& info) {
            children.push_back({std::string(name), info});
        },
        {}, error);
    if (!read) return false;

    std::sort(children.begin(), children.end(),
              [](const fs::DirectoryEntry& a, const fs::DirectoryEntry& b) { return a.name < b.name; });
    for (const fs::DirectoryEntry& child : children) {
        std::string path = fs::appendingPathComponent(root, child.name);
        if (child.info.isDirectory()) {
            if (fs::hasPackageExtension(child.name)) continue;
            if (isMediaLibraryPath(fs::standardizePath(path), homePath)) continue;
            listing.subfolders.push_back(std::move(path));
        } else if (auto installer = InstallerFinder::installerFile(path, child.info, source, downloadsPath)) {
            listing.installers.push_back(std::move(*installer));
        }
    }
    return true;
}

// An entry's extension as fs::pathExtension gives it, without copying the name.
std::string_view extensionOf(std::string_view name) {
    const std::size_t firstNonDot = name.find_first_not_of('.');
    if (firstNonDot == std::string_view::npos) return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < firstNonDot || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// Whether a file of this name may be an installer: only those are examined (one system call each); the
// folder's listing tells files, folders and links apart for all the others.
bool hasCandidateExtension(std::string_view name) {
    const std::string_view extension = extensionOf(name);
    if (extension.empty()) return false;
    if (equalsIgnoringAsciiCase(extension, kArchiveExtension)) return true;
    return std::any_of(
        kInstallerExtensions.begin(), kInstallerExtensions.end(),
        [extension](std::string_view known) { return equalsIgnoringAsciiCase(extension, known); });
}

// One folder still to be read: its path, how many levels below the root it lies, and which of the
// root's subfolders it belongs to.
struct PendingFolder {
    std::string path;
    std::int64_t level = 0;
    std::size_t subfolder = 0;
};

// The walk of every subfolder of the root at once, shared by the walking threads: each takes the folder
// last put aside (so the walk goes depth first and few folders wait at once), reads it and puts its
// subfolders aside in turn. One large subfolder is thus walked by every thread, not by one. A subfolder
// counts as walked once every folder below it has been read.
class SharedWalk {
public:
    SharedWalk(const std::vector<std::string>& subfolders, const ScanControl& control)
        : control_(control), unfinished_(subfolders.size(), 1) {
        for (std::size_t index = subfolders.size(); index-- > 0;)
            pending_.push_back({subfolders[index], 1, index});
    }

    // The next folder to read; none once every folder was read or on a stop request.
    std::optional<PendingFolder> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, control_.stopToken(), [this] { return !pending_.empty() || reading_ == 0; });
        if (pending_.empty() || control_.stopRequested()) return std::nullopt;
        PendingFolder folder = std::move(pending_.back());
        pending_.pop_back();
        ++reading_;
        return folder;
    }

    // `folder` was read; `subfolders` are to be read too.
    void done(const PendingFolder& folder, std::vector<PendingFolder>& subfolders) {
        bool walked = false;
        {
            std::lock_guard lock(mutex_);
            --reading_;
            unfinished_[folder.subfolder] += subfolders.size();
            walked = --unfinished_[folder.subfolder] == 0;
            std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending_));
        }
        subfolders.clear();
        changed_.notify_all();
        if (walked) control_.addItems(1);
    }

private:
    const ScanControl& control_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<PendingFolder> pending_;
    std::size_t reading_ = 0;
    std::vector<std::size_t> unfinished_;  // folders of each subfolder not read yet, itself included
};

struct WalkSettings {
    std::int64_t maxDepth;
    const std::string& source;
    const std::optional<std::string>& downloadsPath;
    const std::string& homePath;
};

// Reads one folder below the root: the installers among its files go to `found`, the folders to enter to
// `subfolders`. Hidden entries, symbolic links and what is not a file or folder are passed over, and
// only files whose name may be an installer's are examined.
void readPendingFolder(const PendingFolder& folder, const WalkSettings& settings, const ScanControl& control,
                       char* buffer, std::size_t bufferSize, std::vector<InstallerFile>& found,
                       std::vector<PendingFolder>& subfolders) {
    std::error_code error;
    const UniqueFd descriptor(fs::openDirectoryAt(AT_FDCWD, folder.path.c_str(), error));
    const int fd = descriptor.get();
    if (fd < 0) return;
    const std::int64_t level = folder.level + 1;  // of the entries
    const auto pathOf = [&folder](std::string_view name) {
        std::string path;
        path.reserve(folder.path.size() + 1 + name.size());
        path = folder.path;
        if (path != "/") path += '/';
        path += name;
        return path;
    };
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer, bufferSize);
        if (filled <= 0) return;
        for (ssize_t offset = 0; offset < filled;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += record->d_reclen;
            const char* name = record->d_name;
            if (name[0] == '.') continue;  // hidden, and "." and ".."
            if (control.stopRequested()) return;
            unsigned char type = record->d_type;
            std::optional<fs::EntryInfo> info;
            if (type == DT_UNKNOWN) {
                info = fs::entryInfoAt(fd, name, error);
                if (!info) continue;
                type = info->isDirectory() ? DT_DIR : info->isRegularFile() ? DT_REG : DT_LNK;
            }
            if (type == DT_DIR) {
                if (fs::hasPackageExtension(name)) continue;
                std::string path = pathOf(name);
                if (isMediaLibraryPath(fs::standardizePath(path), settings.homePath)) continue;
                // A folder at the last level searched holds nothing that is searched.
                if (level < settings.maxDepth)
                    subfolders.push_back({std::move(path), level, folder.subfolder});
            } else if (type == DT_REG && hasCandidateExtension(name)) {
                if (!info) info = fs::entryInfoAt(fd, name, error);
                if (!info) continue;
                if (auto installer = InstallerFinder::installerFile(pathOf(name), *info, settings.source,
                                                                    settings.downloadsPath)) {
                    control.addBytes(installer->sizeInBytes.value_or(0));
                    found.push_back(std::move(*installer));
                }
            }
        }
    }
}

}  // namespace

std::optional<InstallerFile> InstallerFinder::installerFile(const std::string& item,
                                                            const std::string& source,
                                                            const std::optional<std::string>& downloadsPath) {
    if (!qualifiesByName(item, downloadsPath)) return std::nullopt;
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(item, error);
    if (!info || !info->isRegularFile()) return std::nullopt;
    return InstallerFile{item, static_cast<std::int64_t>(info->allocatedSize), source};
}

std::optional<InstallerFile> InstallerFinder::installerFile(const std::string& item,
                                                            const fs::EntryInfo& info,
                                                            const std::string& source,
                                                            const std::optional<std::string>& downloadsPath) {
    // The cheap kind test first: most entries of a home folder are neither regular nor installers.
    if (!info.isRegularFile()) return std::nullopt;
    if (!qualifiesByName(item, downloadsPath)) return std::nullopt;
    return InstallerFile{item, static_cast<std::int64_t>(info.allocatedSize), source};
}

ScanResult<std::vector<InstallerFile>> InstallerFinder::find(
    const std::string& root, const std::optional<std::string>& downloadsFolder, std::int64_t maxDepth,
    const std::string& homePath, ScanControl control) {
    const std::stop_token& stop = control.stopToken();
    control.setStage(ScanStage::collecting);
    if (maxDepth <= 0 || stop.stop_requested()) return control.finish(std::vector<InstallerFile>{});
    std::optional<std::string> downloadsPath;
    if (downloadsFolder) downloadsPath = fs::resolveSymlinks(fs::standardizePath(*downloadsFolder));
    const std::string source = fs::lastPathComponent(root);

    RootListing listing;
    if (!listRoot(root, source, downloadsPath, homePath, listing))
        return control.finish(std::vector<InstallerFile>{});
    for (const InstallerFile& installer : listing.installers)
        control.addBytes(installer.sizeInBytes.value_or(0));

    control.addTotalItems(static_cast<std::int64_t>(listing.subfolders.size()));
    // The root's own subfolders lie one level below it; a search of one level ends with the root's files.
    if (maxDepth > 1 && !listing.subfolders.empty()) {
        SharedWalk walk(listing.subfolders, control);
        const WalkSettings settings{maxDepth, source, downloadsPath, homePath};
        const std::size_t width = WorkPool::defaultThreadCount();
        std::vector<std::vector<InstallerFile>> slots(width);
        parallelFor(
            width, width,
            [&](std::size_t index) {
                constexpr std::size_t kBufferSize = 32 * 1024;
                const auto buffer = std::make_unique<char[]>(kBufferSize);
                std::vector<PendingFolder> subfolders;
                while (std::optional<PendingFolder> folder = walk.take()) {
                    readPendingFolder(*folder, settings, control, buffer.get(), kBufferSize, slots[index],
                                      subfolders);
                    walk.done(*folder, subfolders);
                }
            },
            stop);
        for (std::vector<InstallerFile>& slot : slots)
            std::move(slot.begin(), slot.end(), std::back_inserter(listing.installers));
    } else {
        control.addItems(static_cast<std::int64_t>(listing.subfolders.size()));
    }

    std::vector<InstallerFile> result = std::move(listing.installers);
    std::sort(result.begin(), result.end(), [](const InstallerFile& a, const InstallerFile& b) {
        const std::int64_t sizeA = a.sizeInBytes.value_or(0);
        const std::int64_t sizeB = b.sizeInBytes.value_or(0);
        if (sizeA != sizeB) return sizeA > sizeB;
        return a.url < b.url;
    });
    return control.finish(std::move(result));
}

}  // namespace novra

std::size_t std::hash<novra::InstallerFile>::operator()(const novra::InstallerFile& file) const noexcept {
    novra::Hasher hasher;
    hasher.combine(file.url);
    hasher.combine(file.sizeInBytes.has_value());
    hasher.combine(file.sizeInBytes.value_or(0));
    hasher.combine(file.source);
    return hasher.finalize();
}
