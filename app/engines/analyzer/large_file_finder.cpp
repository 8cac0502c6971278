/*
 * Lists the root's direct entries, walks the subfolders among them in parallel, then merges,
 * orders and trims the matches into the result. The root level is filtered inside find and deeper
 * levels inside walk, and both apply the same boundary, package, media library and size tests, so
 * a change to one usually belongs in the other. The walks only read the boundaries, and each
 * returns its own list. Sorting has to come before the removal of duplicate names, because the
 * first name met is the one kept.
 */
#include "app/engines/analyzer/large_file_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_set>

#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/scan_errors.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "platform/trash/volume_trash.h"

namespace novra {

namespace {

// An empty list gives false, so a finder without boundaries cuts nothing off.
bool isAtOrBelowAny(const std::string& path, const std::vector<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& folder) { return fs::isSameOrDescendant(path, folder); });
}

// The size is what the file occupies, so a long sparse file may fall short. A minimum of 0 or less
// lets in every regular file, even an empty one.
bool qualifies(const fs::EntryInfo& info, std::int64_t minimumBytes) {
    return info.isRegularFile() && static_cast<std::int64_t>(info.allocatedSize) >= minimumBytes;
}

struct Child {
    std::string path;
    fs::EntryInfo info;
};

// The root's direct children, sorted by path; entries that cannot be examined are left out. Throws
// permission_denied when the folder cannot be opened or read.
std::vector<Child> listRoot(const std::string& root, const std::string& standardizedRoot) {
    // The root may itself be reached through a link, as a folder named by the user is.
    const UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = descriptor.get();
    if (fd < 0) throw FileReadError(FileReadError::Code::noPermission, root);
    std::vector<Child> children;
    std::error_code error;
    const bool read = fs::readDirectoryAt(
        fd, false,
        [&](std::string_view name, const fs::EntryInfo& info) {
            // Joined to the standardised root, not the root as passed, because the boundaries
            // these paths are compared with are standardised too.
            children.push_back({fs::appendingPathComponent(standardizedRoot, name), info});
        },
        {}, error);
    // A read that fails part way throws as well, so a partial listing is never returned.
    if (!read) throw FileReadError(FileReadError::Code::noPermission, root);
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.path < b.path; });
    return children;
}

}  // namespace

LargeFileFinder::Boundaries LargeFileFinder::Boundaries::system(std::string homePath) {
    return Boundaries{defaultVolumeRoots(), {"/proc", "/sys", "/dev", "/run"}, std::move(homePath)};
}

bool LargeFileFinder::isOnVolumes(const std::string& path) const {
    return isAtOrBelowAny(path, boundaries_.volumeRoots);
}

bool LargeFileFinder::isCutOff(const std::string& path, bool skipVolumes) const {
    // Volumes are judged first because one may lie inside a pseudo file system. With
    // /run/media/user as a volume root and /run as a pseudo one, /run/media/user/stick is let
    // through when skipVolumes is false, although it is below /run.
    if (isOnVolumes(path)) return skipVolumes;
    return isAtOrBelowAny(path, boundaries_.pseudoFileSystems);
}

ScanResult<std::vector<LargeFile>> LargeFileFinder::find(const std::string& root, std::int64_t minimumBytes,
                                                         std::size_t limit, ScanControl control) const {
    const std::stop_token& stop = control.stopToken();
    control.setStage(ScanStage::collecting);
    struct stat status {};
    // stat follows links, so a link to a folder is accepted as the root.
    if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw FileReadError(FileReadError::Code::noSuchFile, root);
    if (::access(root.c_str(), R_OK) != 0) throw FileReadError(FileReadError::Code::noPermission, root);

    const std::string rootPath = fs::standardizePath(root);
    if (isMediaLibraryPath(rootPath, boundaries_.homePath)) return control.finish(std::vector<LargeFile>{});
    const std::vector<Child> children = listRoot(root, rootPath);
    // Only a root at or below a volume root counts. With /media/user as the volume root, a search
    // of /media still cuts that folder off.
    const bool rootOnVolumes = isOnVolumes(rootPath);

    std::vector<Match> matches;
    std::vector<std::string> subfolders;
    for (const Child& child : children) {
        if (stop.stop_requested()) break;
        // The root itself is not tested for pseudo file systems: below /proc each child is cut off
        // here, which leaves the result empty.
        if (isCutOff(child.path, !rootOnVolumes)) continue;
        if (child.info.isDirectory()) {
            if (fs::hasPackageExtension(child.path) || isMediaLibraryPath(child.path, boundaries_.homePath))
                continue;
            subfolders.push_back(child.path);
        } else if (qualifies(child.info, minimumBytes)) {
            matches.push_back({child.path, static_cast<std::int64_t>(child.info.allocatedSize),
                               child.info.entryIdentity()});
        }
    }

    // Each walk fills its own slot, so the merge needs no lock and keeps the subfolders' order.
    std::vector<std::vector<Match>> walks(subfolders.size());
    control.addTotalItems(static_cast<std::int64_t>(subfolders.size()));
    parallelFor(
        kMaxConcurrentWalks, subfolders.size(),
        [&](std::size_t i) {
            // The slots were all created beforehand, so the outer vector never grows while walks
            // write to it. A slot whose walk never started stays empty and adds nothing to the
            // merge.
            walks[i] = walk(subfolders[i], minimumBytes, !rootOnVolumes, true, stop);
            control.addItems(1);
        },
        stop);
    for (auto& found : walks) std::move(found.begin(), found.end(), std::back_inserter(matches));

    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.allocatedBytes != b.allocatedBytes) return a.allocatedBytes > b.allocatedBytes;
        return a.url < b.url;
    });
    std::vector<LargeFile> results;
    std::unordered_set<fs::FileIdentity> seen;
    for (const Match& match : matches) {
        if (results.size() >= limit) break;
        // A further name of a file already listed does not use up the limit: with limit 2 and
        // matches A, A again, B, the result is A and B.
        if (!seen.insert(match.identity.file).second) continue;
        results.push_back(LargeFile{Uuid::random(), match.url, match.allocatedBytes, match.identity});
    }
    return control.finish(std::move(results));
}

std::vector<LargeFileFinder::Match> LargeFileFinder::walk(const std::string& folder,
                                                          std::int64_t minimumBytes, bool skipVolumes,
                                                          bool skipPackages, std::stop_token stop) const {
    std::vector<Match> matches;
    fs::DirectoryEnumerator enumerator(folder);
    while (const fs::DirectoryEnumerator::Entry* entry = enumerator.next()) {
        // Checked after the entry is fetched and before it is used, so a stop requested beforehand
        // gives an empty list.
        if (stop.stop_requested()) break;
        if (isCutOff(entry->path, skipVolumes)) {
            enumerator.skipDescendants();
        } else if (entry->info.isDirectory()) {
            if ((skipPackages && fs::hasPackageExtension(entry->path)) ||
                isMediaLibraryPath(entry->path, boundaries_.homePath))
                enumerator.skipDescendants();
        } else if (qualifies(entry->info, minimumBytes)) {
            matches.push_back({entry->path, static_cast<std::int64_t>(entry->info.allocatedSize),
                               entry->info.entryIdentity()});
        }
    }
    return matches;
}

}  // namespace novra

// Leaves out identity and protectionReason, which equality does compare. Equal files still hash
// alike; files that differ only in those two collide.
std::size_t std::hash<novra::LargeFile>::operator()(const novra::LargeFile& file) const noexcept {
    return novra::Hasher().combine(file.id).combine(file.url).combine(file.allocatedBytes).finalize();
}
