/*
 * Runs permission checks one at a time on a worker pool and publishes their results on the model's
 * thread. `refresh` raises the checking flag, passes copies of the inspector and resolver to the
 * worker, and its completion stores the list before lowering the flag. The setters emit a signal
 * only on a real change, so a repeated equal result leaves the list's listeners undisturbed.
 */
#include "app/settings/model/permission_center_view_model.h"

#include <utility>

#include "app/access/permissions/permission_requester.h"
#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/run_cancellable_detached.h"

namespace novra {

// `requester` is captured by reference and must outlive the services; `notifications` is shared,
// so the inspector factory keeps it alive.
PermissionCenterViewModel::Services PermissionCenterViewModel::standardServices(
    PermissionRequester& requester, std::shared_ptr<NotificationAuthorization> notifications) {
    return {
        .inspector = PermissionInspector::makeDefault(notifications),
        .resolve = [](const PermissionInspector& inspector,
                      bool probeProtectedFolders) { return inspector.resolveAll(probeProtectedFolders); },
        .makeInspector = [notifications] { return PermissionInspector::makeDefault(notifications); },
        .request = [&requester](PermissionID id,
                                const PermissionInspector& inspector) { requester.request(id, inspector); },
        .openSettings = [&requester](
                            PermissionID id,
                            const PermissionInspector& inspector) { requester.openSettings(id, inspector); },
    };
}

PermissionCenterViewModel::PermissionCenterViewModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void PermissionCenterViewModel::refresh(bool probeProtectedFolders) {
    if (isChecking_) return;
    // Raised before the work is handed over, so a second call returns at the guard above.
    setChecking(true);
    // The previous check has stored its result already: a check clears `isChecking` as its last act.
    checkStop_.request_stop();
    // A stopped source cannot be used again, so each check gets its own.
    checkStop_ = std::stop_source();
    const std::stop_token token = checkStop_.get_token();
    // The work captures copies and not `this`, because the model may be destroyed while the worker
    // still runs.
    runCancellableDetached(
        TaskPriority::userInitiated, token, this,
        [inspector = services_.inspector, resolve = services_.resolve,
         probeProtectedFolders](std::stop_token) { return resolve(inspector, probeProtectedFolders); },
        [this, token](std::vector<ResolvedPermission> result) {
            if (token.stop_requested()) return;
            // Stored before the flag falls, so whoever reacts to `isCheckingChanged` already sees
            // the new list.
            setPermissions(std::move(result));
            setChecking(false);
            if (!hasCheckedOnce_) {
                hasCheckedOnce_ = true;
                emit hasCheckedOnceChanged();
            }
        },
        services_.pool ? *services_.pool : DetachedWorkPool::shared());
}

void PermissionCenterViewModel::openSettings(const ResolvedPermission& permission) {
    if (!isURLText(permission.item.settingsURLString)) return;
    services_.openSettings(permission.id(), services_.inspector);
}

void PermissionCenterViewModel::request(PermissionID id) {
    services_.request(id, services_.makeInspector());
    refresh(true);
}

void PermissionCenterViewModel::setPermissions(std::vector<ResolvedPermission> permissions) {
    if (permissions == permissions_) return;
    permissions_ = std::move(permissions);
    emit permissionsChanged();
}

void PermissionCenterViewModel::setChecking(bool checking) {
    if (checking == isChecking_) return;
    isChecking_ = checking;
    emit isCheckingChanged();
}

}  // namespace novra
