/*
 * Routes a capability question to whichever object owns the answer: home and Applications have
 * grant objects of their own, the other roots go to the store, and the container needs none. Full
 * Disk Access is read from the stored status, so hasAccess does no probing and a refresh has to
 * come first.
 */
#include "app/access/roots/capability_broker.h"

namespace novra {

namespace {

// A grant that is expired or still needed gives no access.
bool usable(FolderGrantState state) {
    return state == FolderGrantState::notSandboxed || state == FolderGrantState::granted;
}

}  // namespace

CapabilityBroker::CapabilityBroker(SandboxHomeAccess& home, SandboxApplicationsAccess& applications,
                                   GrantedRootStore& roots,
                                   std::function<PermissionInspector()> makeInspector)
    : home_(home), applications_(applications), roots_(roots), makeInspector_(std::move(makeInspector)) {
    // An empty std::function throws when called, so a missing one is replaced before a refresh can
    // reach it.
    if (!makeInspector_) makeInspector_ = [] { return PermissionInspector::makeDefault(); };
}

bool CapabilityBroker::hasAccess(const Capability& capability) const {
    switch (capability.kind()) {
        case Capability::Kind::container:
            return true;
        case Capability::Kind::home:
            return usable(home_.state());
        case Capability::Kind::fullDisk:
            return fullDiskStatus_ == PermissionStatus::granted;
        case Capability::Kind::root:
            break;
    }
    const GrantedRoot root = capability.grantedRoot().value_or(GrantedRoot::applications);
    // The Applications folder is always judged by its own grant, never by the store.
    if (root == GrantedRoot::applications) return usable(applications_.state());
    return usable(roots_.state(root));
}

void CapabilityBroker::refreshFullDiskStatus() {
    const PermissionStatus status = makeInspector_().fullDiskStatus();
    if (status == fullDiskStatus_) return;
    fullDiskStatus_ = status;
    observers_.notify();
}

}  // namespace novra
