#include "app/engines/installers/installer_finder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "app/core/text/lowercase.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

constexpr std::array<std::string_view, 5> kInstallerExtensions{"dmg", "pkg", "mpkg", "iso", "xip"};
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

std::vector<InstallerFile> walkSubfolder(const std::string& folder, std::int64_t maxDepth,
                                         const std::string& source,
                                         const std::optional<std::string>& downloadsPath,
                                         const std::string& homePath, const std::stop_token& stop) {
    std::vector<InstallerFile> found;
    fs::DirectoryEnumerator walk(folder, {.skipHidden = true, .skipPackageContents = true});
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested()) break;
        // The enumerator counts levels from the subfolder, which is itself one level below the root.
        if (maxDepth != InstallerFinder::kNoDepthLimit && entry->level + 1 > maxDepth) {
            walk.skipDescendants();
            continue;
        }
        if (entry->info.isDirectory()) {
            // Only folders can be media libraries; entries below a clean root are already standard.
            if (isMediaLibraryPath(fs::standardizePath(entry->path), homePath)) walk.skipDescendants();
            continue;
        }
        if (auto installer =
                InstallerFinder::installerFile(entry->path, entry->info, source, downloadsPath)) {
            found.push_back(std::move(*installer));
        }
    }
    return found;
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

    std::vector<std::vector<InstallerFile>> slots(listing.subfolders.size());
    control.addTotalItems(static_cast<std::int64_t>(listing.subfolders.size()));
    parallelFor(
        WorkPool::defaultThreadCount(), listing.subfolders.size(),
        [&](std::size_t index) {
            slots[index] =
                walkSubfolder(listing.subfolders[index], maxDepth, source, downloadsPath, homePath, stop);
            for (const InstallerFile& installer : slots[index])
                control.addBytes(installer.sizeInBytes.value_or(0));
            control.addItems(1);
        },
        stop);

    std::vector<InstallerFile> result = std::move(listing.installers);
    for (std::vector<InstallerFile>& slot : slots) {
        std::move(slot.begin(), slot.end(), std::back_inserter(result));
    }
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
