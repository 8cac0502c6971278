#pragma once
// The state behind the permissions page: the status of each permission the application uses, worked out
// one check at a time off the main thread, the way to each permission's settings and a request for it.
// It never changes a permission itself. Lives on the main thread.

#include <QObject>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/access/permissions/permission_catalogue.h"
#include "app/access/permissions/permission_inspector.h"
#include "app/access/permissions/permission_requester.h"

namespace novra {

class DetachedWorkPool;

class PermissionCenterViewModel : public QObject {
    Q_OBJECT

public:
    // What the model calls; the application's are `PermissionCenterViewModel::standardServices`.
    struct Services {
        // The probe configuration of every check, fixed at creation.
        PermissionInspector inspector;
        // Works out every catalogue permission with `inspector`, in catalogue order. Runs off the main
        // thread.
        std::function<std::vector<ResolvedPermission>(const PermissionInspector& inspector,
                                                      bool probeProtectedFolders)>
            resolve;
        // A fresh default inspector for a request.
        std::function<PermissionInspector()> makeInspector;
        // Asks for the permission (reads the folder, asks for notifications, or opens the settings). On
        // the main thread; its outcome is not used.
        std::function<void(PermissionID id, const PermissionInspector& inspector)> request;
        // Opens the permission's settings (only called for an address that has the form of a URL).
        std::function<void(PermissionID id, const PermissionInspector& inspector)> openSettings;
        // The pool the checks run on; none is the shared pool.
        DetachedWorkPool* pool = nullptr;
    };

    // The application's: the default inspector (notifications read through `notifications`), its
    // concurrent check, and `requester` (which must outlive the model) for requests and settings.
    static Services standardServices(PermissionRequester& requester,
                                     std::shared_ptr<NotificationAuthorization> notifications);

    explicit PermissionCenterViewModel(Services services, QObject* parent = nullptr);

    const std::vector<ResolvedPermission>& permissions() const { return permissions_; }
    bool isChecking() const { return isChecking_; }
    bool hasCheckedOnce() const { return hasCheckedOnce_; }

    // Starts a check unless one is running (a refresh during a check is dropped, not queued). Without
    // `probeProtectedFolders` Downloads, Desktop and Documents stay undetermined and are not opened.
    void refresh(bool probeProtectedFolders);
    // Opens the settings of `permission`; nothing when its address is not a URL.
    void openSettings(const ResolvedPermission& permission);
    // Asks for the permission with a fresh default inspector, then checks again, the guarded folders
    // included.
    void request(PermissionID id);

signals:
    void permissionsChanged();
    void isCheckingChanged();
    void hasCheckedOnceChanged();

private:
    void setPermissions(std::vector<ResolvedPermission> permissions);
    void setChecking(bool checking);

    Services services_;
    std::vector<ResolvedPermission> permissions_;
    bool isChecking_ = false;
    bool hasCheckedOnce_ = false;
    // Stops the latest check; a check whose token was stopped drops its result.
    std::stop_source checkStop_;
};

}  // namespace novra
