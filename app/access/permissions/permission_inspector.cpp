/*
 * Works out the status of each permission by trying the access itself: it lists a folder, opens a
 * file or asks the notification service, and turns a failure's error number into a status. A full
 * resolution runs the checks in parallel and pairs each answer with its catalogue item, in
 * catalogue order. The checks change nothing in the inspector, so they can share one copy of it.
 * Downloads, Desktop and Documents are touched only when the caller asks for it.
 */
#include "app/access/permissions/permission_inspector.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/core/home/real_home.h"
#include "platform/async/work_pool.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

enum class ItemKind { missing, folder, other };

// `stat` follows links, so a link to a folder counts as a folder. Every failure of `stat` counts
// as missing, including a parent folder that may not be searched.
ItemKind itemKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return ItemKind::missing;
    return S_ISDIR(info.st_mode) ? ItemKind::folder : ItemKind::other;
}

// Lists the folder's entries (not their contents); a failure to open or read it is its error.
std::error_code listFolder(const std::string& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return {errno, std::system_category()};
    std::error_code error;
    // `readdir` returns null both at the end and on failure, and only `errno` tells them apart, so
    // it must be zero before the loop. The error is then taken before `closedir`, which may
    // overwrite `errno`.
    errno = 0;
    while (::readdir(folder) != nullptr) {
    }
    if (errno != 0) error = {errno, std::system_category()};
    ::closedir(folder);
    return error;
}

std::error_code openForReading(const std::string& path) {
    // Nothing is read: being allowed to open is the answer. O_NONBLOCK keeps the open from waiting
    // on a pipe that has no writer, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return {errno, std::system_category()};
    return {};
}

}  // namespace

PermissionInspector PermissionInspector::makeDefault(
    std::shared_ptr<NotificationAuthorization> notifications) {
    PermissionInspector inspector;
    inspector.homeURL = realHomeDirectoryURL();
    inspector.downloadsURL = userFolderURL(UserFolder::downloads);
    inspector.desktopURL = userFolderURL(UserFolder::desktop);
    inspector.documentsURL = userFolderURL(UserFolder::documents);
    inspector.notifications = std::move(notifications);
    return inspector;
}

// `probeProtectedFolders` governs three folders only; the home folder and the full disk paths are
// probed whatever its value. A folder that is not probed is indeterminate.
PermissionStatus PermissionInspector::status(PermissionID id, bool probeProtectedFolders) const {
    switch (id) {
        case PermissionID::fullDiskAccess:
            return fullDiskStatus();
        case PermissionID::homeFolder:
            return probeFolder(homeURL);
        case PermissionID::downloads:
            return probeProtectedFolders ? probeFolder(downloadsURL) : PermissionStatus::indeterminate;
        case PermissionID::desktop:
            return probeProtectedFolders ? probeFolder(desktopURL) : PermissionStatus::indeterminate;
        case PermissionID::documents:
            return probeProtectedFolders ? probeFolder(documentsURL) : PermissionStatus::indeterminate;
        case PermissionID::notifications:
            return notificationStatus();
    }
    return PermissionStatus::indeterminate;
}

std::vector<ResolvedPermission> PermissionInspector::resolveAll(bool probeProtectedFolders) const {
    const PermissionInspector inspector = *this;
    return resolveConcurrently(PermissionItem::makeAll(),
                               [inspector, probeProtectedFolders](PermissionID id) {
                                   return inspector.status(id, probeProtectedFolders);
                               });
}

std::vector<ResolvedPermission> PermissionInspector::resolveConcurrently(
    const std::vector<PermissionItem>& items, const std::function<PermissionStatus(PermissionID)>& status) {
    // Sized beforehand so that each check writes its own element and no lock is needed. `status`
    // must allow calls from several threads at once.
    std::vector<PermissionStatus> statuses(items.size(), PermissionStatus::indeterminate);
    // One thread per item: each check may block on its own file system or bus call.
    parallelFor(items.size(), items.size(),
                [&](std::size_t index) { statuses[index] = status(items[index].id); });
    // Joined by index, so the order in which the checks finish does not matter.
    std::vector<ResolvedPermission> resolved;
    resolved.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index)
        resolved.push_back({items[index], statuses[index]});
    return resolved;
}

PermissionStatus PermissionInspector::fullDiskStatus() const {
    if (!fullDiskAccessGuarded) return PermissionStatus::granted;
    // The first granted or denied answer decides and later paths are not tried. With a missing
    // first path and EACCES on the second, the result is denied; if no path decides, or there are
    // none, it is indeterminate.
    for (const std::string& path : fullDiskProbePaths) {
        const PermissionStatus answer = probeFullDiskPath(path);
        if (answer == PermissionStatus::granted || answer == PermissionStatus::denied) return answer;
    }
    return PermissionStatus::indeterminate;
}

// A path that disappears after the `itemKind` check fails with ENOENT, which is classified as
// indeterminate too, the same answer as for a missing one.
PermissionStatus PermissionInspector::probeFullDiskPath(const std::string& path) {
    switch (itemKind(path)) {
        case ItemKind::missing:
            return PermissionStatus::indeterminate;
        case ItemKind::folder: {
            const std::error_code error = listFolder(path);
            return error ? classifyError(error) : PermissionStatus::granted;
        }
        case ItemKind::other:
            break;
    }
    const std::error_code error = openForReading(path);
    return error ? classifyError(error) : PermissionStatus::granted;
}

PermissionStatus PermissionInspector::probeFolder(const std::optional<std::string>& folder) {
    // No folder given means unknown, while a given path that is missing or not a folder is not
    // applicable.
    if (!folder) return PermissionStatus::indeterminate;
    if (itemKind(*folder) != ItemKind::folder) return PermissionStatus::notApplicable;
    const std::error_code error = listFolder(*folder);
    if (!error) return PermissionStatus::granted;
    // Not applicable is kept here for the absence of a folder, so an error such as EIO, which
    // `classifyError` calls not applicable, becomes indeterminate.
    return classifyError(error) == PermissionStatus::denied ? PermissionStatus::denied
                                                            : PermissionStatus::indeterminate;
}

PermissionStatus PermissionInspector::notificationStatus() const {
    if (!notifications) return PermissionStatus::indeterminate;
    switch (notifications->status()) {
        case NotificationAuthorizationStatus::notDetermined:
            return PermissionStatus::indeterminate;
        case NotificationAuthorizationStatus::denied:
            return PermissionStatus::denied;
        case NotificationAuthorizationStatus::authorized:
        case NotificationAuthorizationStatus::provisional:
        case NotificationAuthorizationStatus::ephemeral:
            return PermissionStatus::granted;
    }
    return PermissionStatus::indeterminate;
}

PermissionStatus PermissionInspector::classifyError(std::error_code error) {
    // Only these two categories carry `errno` values; the same number in another category may mean
    // something else.
    if (error.category() != std::system_category() && error.category() != std::generic_category()) {
        return PermissionStatus::notApplicable;
    }
    return classifyPOSIXError(error.value());
}

PermissionStatus PermissionInspector::classifyPOSIXError(int number) {
    switch (number) {
        case EPERM:
        case EACCES:
            return PermissionStatus::denied;
        case ENOENT:
            return PermissionStatus::indeterminate;
        default:
            return PermissionStatus::notApplicable;
    }
}

}  // namespace novra
