#pragma once
// Works out the status of each catalogue permission without asking the user: it probes protected files
// and folders and reads the notification authorization. A plain value, safe to copy into concurrent
// work; its functions keep no state, never throw, and may run on any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/access/permissions/permission_catalogue.h"
#include "platform/access/notification_authorization.h"

namespace novra {

struct PermissionInspector {
    // Whether the system guards protected locations behind Full Disk Access at all. This platform has
    // no such permission, so the default inspector reports it granted without probing; when guarded,
    // the probe paths decide.
    bool fullDiskAccessGuarded = false;
    // Tested in order; the first granted or denied answer decides.
    std::vector<std::string> fullDiskProbePaths;
    std::string homeURL;
    std::optional<std::string> downloadsURL;
    std::optional<std::string> desktopURL;
    std::optional<std::string> documentsURL;
    // None reads as not determined.
    std::shared_ptr<NotificationAuthorization> notifications;

    // The real home folder with its Downloads, Desktop and Documents folders as the desktop names them
    // (userFolderURL).
    static PermissionInspector makeDefault(
        std::shared_ptr<NotificationAuthorization> notifications = nullptr);

    // Downloads, Desktop and Documents are only probed when `probeProtectedFolders`; otherwise they
    // are indeterminate without being touched. The home folder is always probed.
    PermissionStatus status(PermissionID id, bool probeProtectedFolders) const;
    // Every catalogue item with its status, worked out concurrently, in catalogue order.
    std::vector<ResolvedPermission> resolveAll(bool probeProtectedFolders) const;
    // Full Disk Access: granted when not guarded; else the first path that answers granted or denied,
    // indeterminate when none does.
    PermissionStatus fullDiskStatus() const;

    // One Full Disk Access path: missing → indeterminate; a folder that lists, or a file that opens for
    // reading (nothing is read) → granted; a failure → its classification.
    static PermissionStatus probeFullDiskPath(const std::string& path);
    // A folder: none → indeterminate; missing or not a folder → notApplicable; lists (even empty) →
    // granted; a refusal → denied; any other failure → indeterminate.
    static PermissionStatus probeFolder(const std::optional<std::string>& folder);
    PermissionStatus notificationStatus() const;

    // A system error by its POSIX number; an error of any other category is notApplicable.
    static PermissionStatus classifyError(std::error_code error);
    // EPERM, EACCES → denied; ENOENT → indeterminate; anything else → notApplicable.
    static PermissionStatus classifyPOSIXError(int number);

    // The items' statuses given by `status`, which runs for all items at once; in the items' order.
    static std::vector<ResolvedPermission> resolveConcurrently(
        const std::vector<PermissionItem>& items,
        const std::function<PermissionStatus(PermissionID)>& status);
};

}  // namespace novra
