#pragma once
// The one place that answers whether a capability is usable now. It reads the three folder-grant
// objects at each question (never caching an answer) and keeps only the Full Disk Access status, which
// changes only when refreshed. Confined to the main thread.

#include <functional>

#include "app/access/change_observers.h"
#include "app/access/permissions/permission_inspector.h"
#include "app/access/roots/capability.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"

namespace novra {

class CapabilityBroker {
public:
    // The three objects must outlive the broker; it never changes them. `makeInspector` builds the
    // inspector a refresh probes with (the default one unless a test gives its own).
    CapabilityBroker(SandboxHomeAccess& home, SandboxApplicationsAccess& applications,
                     GrantedRootStore& roots, std::function<PermissionInspector()> makeInspector = {});

    bool hasAccess(const Capability& capability) const;

    // Indeterminate until the first refresh.
    PermissionStatus fullDiskStatus() const { return fullDiskStatus_; }
    // Probes Full Disk Access again; observers hear of it only when the status changed.
    void refreshFullDiskStatus();

    ChangeObservers& observers() { return observers_; }

private:
    SandboxHomeAccess& home_;
    SandboxApplicationsAccess& applications_;
    GrantedRootStore& roots_;
    std::function<PermissionInspector()> makeInspector_;
    PermissionStatus fullDiskStatus_ = PermissionStatus::indeterminate;
    ChangeObservers observers_;
};

}  // namespace novra
