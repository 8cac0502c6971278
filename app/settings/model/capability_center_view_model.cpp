/*
 * Backs the screen that lists what the application may access, runs the capability probe and
 * offers guided actions. Rows are not stored: accessRows() asks the broker afresh, and a change in
 * any of the four observed sources is passed on as accessChanged so that the screen asks again.
 * Grants and revocations go to the object responsible for that capability. The probe runs
 * detached, and its report stays until the next one replaces it.
 */
#include "app/settings/model/capability_center_view_model.h"

#include <utility>

#include "app/ui/tasks/detached_work_pool.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"

namespace novra {

// The order here is the order of the rows; accessRows() may leave the Homebrew one out.
const std::array<Capability, 5>& CapabilityCenterViewModel::rowCapabilities() {
    static const std::array<Capability, 5> rows{
        Capability::home(), Capability::root(GrantedRoot::applications),
        Capability::root(GrantedRoot::homebrew), Capability::root(GrantedRoot::externalVolumes),
        Capability::fullDisk()};
    return rows;
}

namespace {

const char* accessRowSymbol(const Capability& capability) {
    switch (capability.kind()) {
        case Capability::Kind::home:
            return "house";
        case Capability::Kind::fullDisk:
            return "externaldrive.badge.person.crop";
        case Capability::Kind::container:
            return "folder";
        case Capability::Kind::root:
            break;
    }
    // Only the root kind gets this far, as the other kinds have returned above.
    switch (capability.grantedRoot().value_or(GrantedRoot::applications)) {
        case GrantedRoot::applications:
            return "square.grid.2x2";
        case GrantedRoot::homebrew:
            return "shippingbox";
        case GrantedRoot::externalVolumes:
            return "externaldrive";
    }
    return "folder";
}

}  // namespace

// Whether there is a Homebrew prefix is asked once, here, so the row neither appears nor
// disappears during the model's life.
CapabilityCenterViewModel::CapabilityCenterViewModel(Access access, Services services, QObject* parent)
    : QObject(parent),
      access_(access),
      services_(std::move(services)),
      actions_(GuidedAction::makeAll()),
      listsHomebrew_(access_.roots.hasHomebrewPrefix()) {
    for (ChangeObservers* observers : {&access_.home.observers(), &access_.applications.observers(),
                                       &access_.roots.observers(), &access_.broker.observers()}) {
        // The token is kept together with the list that issued it, because the destructor needs
        // both to unsubscribe.
        observing_.emplace_back(observers, observers->observe([this] { emit accessChanged(); }));
    }
}

// The callbacks hold a pointer to this model and must be removed before it goes. The four observed
// sources therefore have to outlive it.
CapabilityCenterViewModel::~CapabilityCenterViewModel() {
    probeStop_.request_stop();
    for (const auto& [observers, token] : observing_) observers->stopObserving(token);
}

std::vector<CapabilityCenterViewModel::AccessRow> CapabilityCenterViewModel::accessRows() const {
    std::vector<AccessRow> rows;
    for (const Capability& capability : rowCapabilities()) {
        if (!listsHomebrew_ && capability == Capability::root(GrantedRoot::homebrew)) continue;
        const bool fullDisk = capability.kind() == Capability::Kind::fullDisk;
        const bool usable = access_.broker.hasAccess(capability);
        // Full disk access is never marked as revocable here, and when it is missing the row leads
        // to the settings instead of a grant. A missing home folder gives false, false and
        // Control::grant; a usable one gives true, true and Control::none.
        rows.push_back({capability, accessRowSymbol(capability), usable, usable && !fullDisk,
                        usable ? Control::none : (fullDisk ? Control::openSettings : Control::grant)});
    }
    return rows;
}

void CapabilityCenterViewModel::grant(const Capability& capability) {
    // A new request makes the note about an earlier revocation outdated, so it is withdrawn first,
    // whichever capability is asked for.
    if (unrevokable_) {
        unrevokable_.reset();
        emit unrevokableChanged();
    }
    switch (capability.kind()) {
        case Capability::Kind::home:
            access_.home.requestGrant();
            return;
        case Capability::Kind::fullDisk:
            access_.requester.openSettings(PermissionID::fullDiskAccess, PermissionInspector::makeDefault());
            return;
        // None of the listed rows is a container, and there is nothing to request for one.
        case Capability::Kind::container:
            return;
        case Capability::Kind::root:
            break;
    }
    // The applications folder has its own access object; the other roots share one and are told
    // apart by the argument.
    const GrantedRoot root = capability.grantedRoot().value_or(GrantedRoot::applications);
    if (root == GrantedRoot::applications) {
        access_.applications.requestGrant();
    } else {
        access_.roots.requestGrant(root);
    }
}

void CapabilityCenterViewModel::revoke(const Capability& capability) {
    if (capability.kind() == Capability::Kind::home) {
        access_.home.revoke();
    } else if (capability.kind() == Capability::Kind::root) {
        const GrantedRoot root = capability.grantedRoot().value_or(GrantedRoot::applications);
        if (root == GrantedRoot::applications) {
            access_.applications.revoke();
        } else {
            access_.roots.revoke(root);
        }
    } else {
        // Full disk and container access cannot be revoked here; an earlier note stays as it is.
        return;
    }
    // Outside a sandbox the folder stays readable: say so instead of leaving the press without an answer.
    std::optional<Capability> unchanged;
    // Asked after the revocation, so a capability that is still usable is one the revocation could
    // not take away. When access did end, the empty value also clears an earlier note.
    if (access_.broker.hasAccess(capability)) unchanged = capability;
    // The signal follows a change of state, the announcement follows each press: revoking the same
    // readable folder twice gives one unrevokableChanged and two announcements.
    if (unchanged != unrevokable_) {
        unrevokable_ = unchanged;
        emit unrevokableChanged();
    }
    if (unchanged) emit announced(unrevokableNote());
}

QString CapabilityCenterViewModel::unrevokableNote() {
    return localizedText("Nothing to revoke: Novra reads this folder with your own account's rights.");
}

void CapabilityCenterViewModel::runDiagnostics() {
    // One probe at a time: a press while one is running is ignored, not queued.
    if (isProbing_) return;
    isProbing_ = true;
    emit isProbingChanged();
    runCancellableDetached(
        TaskPriority::userInitiated, probeStop_.get_token(), this,
        [probe = services_.probe](std::stop_token) { return probe(); },
        [this](CapabilityProbe::Report report) {
            // Both fields are set before either signal, so a listener to reportChanged already
            // finds the probing over.
            report_ = std::move(report);
            isProbing_ = false;
            emit reportChanged();
            emit isProbingChanged();
        },
        services_.pool ? *services_.pool : DetachedWorkPool::shared());
}

QString CapabilityCenterViewModel::countText() const {
    // Empty until the first probe has ended.
    if (!report_) return {};
    return localizedText("%lld working · %lld blocked", {static_cast<long long>(report_->worksCount()),
                                                         static_cast<long long>(report_->blockedCount())});
}

void CapabilityCenterViewModel::copyReport() {
    if (!report_) return;
    services_.copyText(QString::fromStdString(report_->textReport()));
    emit announced(localizedText("Report copied"));
}

QString CapabilityCenterViewModel::reasonText(GuidedAction::Reason reason) {
    switch (reason) {
        case GuidedAction::Reason::requiresRoot:
            return localizedText("Needs administrator rights");
        case GuidedAction::Reason::requiresSystemPaths:
            return localizedText("Needs access to system folders");
        case GuidedAction::Reason::requiresExternalTool:
            return localizedText("Needs an external command");
    }
    return {};
}

bool CapabilityCenterViewModel::offersSettings(const GuidedAction& action) {
    // All three conditions are needed. As settingsGuide() has text for "guided.dns" alone, no
    // other action is offered a settings button, even with a valid address.
    return action.settingsURLString && isURLText(*action.settingsURLString) &&
           !settingsGuide(action).isEmpty();
}

QString CapabilityCenterViewModel::settingsGuide(const GuidedAction& action) {
    // The settings addresses have no counterpart here; the person is told where the desktop keeps them.
    if (action.id == "guided.dns")
        return localizedText("Open your desktop's Settings and look under Network.");
    return {};
}

void CapabilityCenterViewModel::openSettings(const GuidedAction& action) {
    // Also guarantees that the address dereferenced below is present.
    if (!offersSettings(action)) return;
    services_.openAddress(*action.settingsURLString);
    emit announced(settingsGuide(action));
    // The guide is announced on each press, but the signal is sent only when another action's
    // guide becomes the shown one.
    if (guideShown_ == action.id) return;
    guideShown_ = action.id;
    emit guideShownChanged();
}

void CapabilityCenterViewModel::copyCommand(const GuidedAction& action) {
    if (!action.terminalHint) return;
    services_.copyText(QString::fromStdString(*action.terminalHint));
    emit announced(localizedText("Command copied"));
    // Only the last copied action is remembered, so copying another command moves the mark to it.
    // Copying the same one again is announced without a signal.
    if (copiedHint_ == action.id) return;
    copiedHint_ = action.id;
    emit copiedHintChanged();
}

}  // namespace novra
