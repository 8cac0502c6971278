/*
 * Works out which setup steps apply to this machine, tracks the current one by index, and derives
 * what the view shows from that step and the live grant states. Folder grants start in
 * `requestAccess` and are judged later through the access objects and the broker, whose observers
 * are relayed as `changed`. Permission requests run one at a time: `requestPermission` raises a
 * flag, and `runPermissionRequest` records the outcome and lowers it. `steps_` and `stepIndex_`
 * change together in `redetectSteps`, which keeps the index inside the list.
 */
#include "app/shell/onboarding/onboarding_flow_view_model.h"

#include <QTimer>
#include <algorithm>

#include "app/core/safety/homebrew_prefix.h"
#include "platform/fs/directory_listing.h"

namespace novra {

namespace {

// Only these two states settle a folder step; any other keeps "Skip" on offer.
bool usable(FolderGrantState state) {
    return state == FolderGrantState::notSandboxed || state == FolderGrantState::granted;
}

}  // namespace

OnboardingFlowViewModel::OnboardingFlowViewModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Filling in the default here lets `runPermissionRequest` call the factory without testing it.
    if (!services_.makeInspector) services_.makeInspector = [] { return PermissionInspector::makeDefault(); };
    steps_ = detectSteps(services_.folders);
    // The permissions step shows Full Disk Access as it stands, before any request.
    services_.broker.refreshFullDiskStatus();
    for (ChangeObservers* observers : {&services_.home.observers(), &services_.applications.observers(),
                                       &services_.roots.observers(), &services_.broker.observers()}) {
        // Each token is kept beside the list that issued it, because the destructor must hand it
        // back to that same list.
        observations_.emplace_back(observers, observers->observe([this] { emit changed(); }));
    }
}

// The registered callbacks capture `this` and the services outlive the model, so leaving them
// registered would let a later grant change call into a destroyed object.
OnboardingFlowViewModel::~OnboardingFlowViewModel() {
    for (const auto& [observers, token] : observations_) observers->stopObserving(token);
}

// The order here is the order the user walks through. Five steps are unconditional, so the list is
// never empty, and the clamping against `size() - 1` depends on that. With Homebrew but no other
// volume there are six steps, with homebrew at index 3 and the summary at 5.
std::vector<OnboardingFlowViewModel::Step> OnboardingFlowViewModel::detectSteps(
    const GrantedRootStore::Folders& folders) {
    std::vector<Step> steps{Step::welcome, Step::home, Step::applications};
    if (hasHomebrewPrefix(folders)) steps.push_back(Step::homebrew);
    if (hasExternalVolumes(folders.volumeRoots)) steps.push_back(Step::volumes);
    steps.push_back(Step::systemPermissions);
    steps.push_back(Step::summary);
    return steps;
}

bool OnboardingFlowViewModel::hasHomebrewPrefix(const GrantedRootStore::Folders& folders) {
    // The folder source may be unset, so it is tested before it is called; unset means no Homebrew
    // step.
    return folders.homebrew && !locateHomebrewPrefix({folders.homebrew()}).empty();
}

bool OnboardingFlowViewModel::hasExternalVolumes(const std::vector<std::string>& volumeRoots) {
    return std::any_of(volumeRoots.begin(), volumeRoots.end(), [](const std::string& root) {
        const auto names = fs::listVisibleNames(root);
        return names && !names->empty();
    });
}

// Keeps the position by number, not by step. If the user is on the summary at index 6 of seven
// steps and the volumes step disappears, the index is limited to 5, which is again the summary. An
// unchanged list returns early and emits nothing.
void OnboardingFlowViewModel::redetectSteps() {
    std::vector<Step> steps = detectSteps(services_.folders);
    if (steps == steps_) return;
    steps_ = std::move(steps);
    stepIndex_ = std::min(stepIndex_, static_cast<int>(steps_.size()) - 1);
    emit changed();
}

OnboardingFlowViewModel::Step OnboardingFlowViewModel::currentStep() const {
    return steps_[static_cast<std::size_t>(std::min(stepIndex_, static_cast<int>(steps_.size()) - 1))];
}

bool OnboardingFlowViewModel::isCurrentStepSettled() const {
    switch (currentStep()) {
        case Step::welcome:
        case Step::summary:
            return true;
        case Step::home:
            return usable(services_.home.state());
        case Step::applications:
            return usable(services_.applications.state());
        case Step::homebrew:
            return usable(services_.roots.state(GrantedRoot::homebrew));
        case Step::volumes:
            return usable(services_.roots.state(GrantedRoot::externalVolumes));
        case Step::systemPermissions:
            // One item not yet granted leaves the whole step unsettled.
            return std::all_of(permissionItems().begin(), permissionItems().end(),
                               [this](const PermissionItem& item) { return isPermissionGranted(item.id); });
    }
    return true;
}

bool OnboardingFlowViewModel::showsSkip() const {
    return currentStep() != Step::summary && !isCurrentStepSettled();
}

// A folder step asks for its folder until the broker reports access. The permissions step has no
// capability, so it gives `none` until every item is granted, and "Skip" is then the way forward.
// Welcome is always settled and gives `advance`.
OnboardingFlowViewModel::PrimaryAction OnboardingFlowViewModel::primaryAction() const {
    const Step step = currentStep();
    if (step == Step::summary) return PrimaryAction::finish;
    if (const auto capability = capabilityOf(step); capability && !hasAccess(*capability)) {
        return PrimaryAction::chooseFolder;
    }
    return isCurrentStepSettled() ? PrimaryAction::advance : PrimaryAction::none;
}

// Both `advance` and `goBack` move through here. A move that ends on the same index, such as
// `advance` on the last step, emits nothing.
void OnboardingFlowViewModel::setStepIndex(int index) {
    index = std::clamp(index, 0, static_cast<int>(steps_.size()) - 1);
    if (index == stepIndex_) return;
    stepIndex_ = index;
    emit changed();
}

void OnboardingFlowViewModel::advance() {
    setStepIndex(std::min(stepIndex_ + 1, static_cast<int>(steps_.size()) - 1));
}

void OnboardingFlowViewModel::goBack() {
    if (canGoBack()) setStepIndex(stepIndex_ - 1);
}

std::optional<Capability> OnboardingFlowViewModel::capabilityOf(Step step) {
    switch (step) {
        case Step::home:
            return Capability::home();
        case Step::applications:
            return Capability::root(GrantedRoot::applications);
        case Step::homebrew:
            return Capability::root(GrantedRoot::homebrew);
        case Step::volumes:
            return Capability::root(GrantedRoot::externalVolumes);
        case Step::welcome:
        case Step::systemPermissions:
        case Step::summary:
            break;
    }
    return std::nullopt;
}

const char* OnboardingFlowViewModel::stepSymbol(const Capability& capability) {
    if (capability.kind() == Capability::Kind::home) return "house";
    // A capability without a root falls back to the Applications symbol.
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

std::vector<std::string_view> OnboardingFlowViewModel::featureLines(const Capability& capability) {
    if (capability.kind() == Capability::Kind::home) {
        return {
            "Cleaning caches, logs and leftovers — including hidden folders like ~/.npm you would never pick "
            "one by one.",
            "Analyzing what takes up space, and reclaiming project build artifacts.",
            "Finding data left behind by apps you already uninstalled."};
    }
    // Must come before the switch, which dereferences `grantedRoot()` without checking it.
    if (capability.kind() != Capability::Kind::root) return {};
    switch (*capability.grantedRoot()) {
        case GrantedRoot::applications:
            return {"Listing everything installed, so you can uninstall an app with its leftovers.",
                    "Spotting outdated browser versions kept inside app bundles."};
        case GrantedRoot::homebrew:
            return {"Reclaiming Homebrew downloads and superseded versions.",
                    "Listing formulae installed as dependencies that nothing needs anymore."};
        case GrantedRoot::externalVolumes:
            return {"Emptying the Trash of external disks, which macOS keeps per volume.",
                    "Measuring what an external disk is holding."};
    }
    return {};
}

std::vector<Capability> OnboardingFlowViewModel::summaryCapabilities() const {
    std::vector<Capability> rows{Capability::home(), Capability::root(GrantedRoot::applications)};
    // Without a Homebrew prefix there is no Homebrew folder to have access to.
    if (std::find(steps_.begin(), steps_.end(), Step::homebrew) != steps_.end())
        rows.push_back(Capability::root(GrantedRoot::homebrew));
    // Listed even when no volume was found and the volumes step was left out, unlike the Homebrew
    // row.
    rows.push_back(Capability::root(GrantedRoot::externalVolumes));
    rows.push_back(Capability::fullDisk());
    return rows;
}

bool OnboardingFlowViewModel::showsWrongFolder(const Capability& capability) const {
    if (capability.kind() == Capability::Kind::home) return services_.home.deniedWrongFolder();
    const auto root = capability.grantedRoot();
    // Applications has its own access object, so the root store is not asked about it.
    if (!root || *root == GrantedRoot::applications) return false;
    return services_.roots.deniedWrongFolder() == root;
}

// Routes the request to the object that owns the grant: home and Applications have their own, the
// other roots share the store. A capability with neither kind of folder is ignored.
void OnboardingFlowViewModel::requestAccess(const Capability& capability) {
    if (capability.kind() == Capability::Kind::home) {
        services_.home.requestGrant();
        return;
    }
    const auto root = capability.grantedRoot();
    if (!root) return;
    if (*root == GrantedRoot::applications) {
        services_.applications.requestGrant();
    } else {
        services_.roots.requestGrant(*root);
    }
}

void OnboardingFlowViewModel::requestPermission(const PermissionItem& item) {
    if (requesting_) return;
    // Set before the signal, so listeners that read `isRequestingSystemPermissions` already see
    // the request as running.
    requesting_ = true;
    emit changed();
    // From the event loop, so the disabled buttons are drawn before a request that may wait on the bus.
    const PermissionID id = item.id;
    // Passing `this` as the context drops the call if the model is destroyed first. The id is
    // captured by value because `item` is only a reference.
    QTimer::singleShot(0, this, [this, id] { runPermissionRequest(id); });
}

// The outcome is stored and the flag cleared before `changed`, so listeners see the finished
// state. Asking again replaces the earlier outcome for that id. The Full Disk Access status is
// refreshed last, since that item is judged by the broker and not by its recorded outcome.
void OnboardingFlowViewModel::runPermissionRequest(PermissionID id) {
    const PermissionInspector inspector = services_.makeInspector();
    outcomes_[id] = services_.requester.request(id, inspector);
    requesting_ = false;
    emit changed();
    services_.broker.refreshFullDiskStatus();
}

std::optional<PermissionRequester::Outcome> OnboardingFlowViewModel::permissionOutcome(
    PermissionID id) const {
    const auto found = outcomes_.find(id);
    if (found == outcomes_.end()) return std::nullopt;
    return found->second;
}

bool OnboardingFlowViewModel::isPermissionGranted(PermissionID id) const {
    if (id == PermissionID::fullDiskAccess) return hasAccess(Capability::fullDisk());
    // An item never requested has an empty outcome, which does not equal `granted`.
    return permissionOutcome(id) == PermissionRequester::Outcome::granted;
}

void OnboardingFlowViewModel::finish() {
    // Stored before the signal, so a handler of `finished` already finds the key set.
    services_.defaults.set(std::string(kCompletedKey), true);
    emit finished();
}

}  // namespace novra
