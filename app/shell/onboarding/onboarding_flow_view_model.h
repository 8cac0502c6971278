#pragma once
// The first-run flow's state: which steps this machine gets, where the user is, which buttons the
// footer offers, and the grants and permission requests the steps start. It owns no access state: it
// reads and changes the grants through the folder-access objects and the capability broker, and reports
// every change of what it shows through `changed`. Confined to the main thread.

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/access/change_observers.h"
#include "app/access/permissions/permission_inspector.h"
#include "app/access/permissions/permission_requester.h"
#include "app/access/roots/capability.h"
#include "app/access/roots/capability_broker.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "platform/preferences/preference_store.h"

namespace novra {

class OnboardingFlowViewModel : public QObject {
    Q_OBJECT
public:
    enum class Step { welcome, home, applications, homebrew, volumes, systemPermissions, summary };
    // What the footer's primary button does; `none` when it is not shown.
    enum class PrimaryAction { none, advance, chooseFolder, finish };

    static constexpr std::string_view kCompletedKey = "onboarding.completed";

    // The objects the flow drives; all must outlive it.
    struct Services {
        CapabilityBroker& broker;
        SandboxHomeAccess& home;
        SandboxApplicationsAccess& applications;
        GrantedRootStore& roots;
        PreferenceStore& defaults;
        PermissionRequester& requester;
        // The inspector a permission request probes with; the default one when not given.
        std::function<PermissionInspector()> makeInspector = {};
        // Where the Homebrew prefix and the other volumes are looked for; this machine's unless a test
        // gives its own.
        GrantedRootStore::Folders folders = GrantedRootStore::systemFolders();
    };

    explicit OnboardingFlowViewModel(Services services, QObject* parent = nullptr);
    ~OnboardingFlowViewModel() override;

    // The steps of a machine with these folders: welcome, home, applications, then homebrew when
    // `hasHomebrewPrefix`, volumes when another volume is mounted, then system permissions and the
    // summary.
    static std::vector<Step> detectSteps(const GrantedRootStore::Folders& folders);
    // Whether the folders' Homebrew prefix is one (`locateHomebrewPrefix`: its "Cellar" is a folder).
    static bool hasHomebrewPrefix(const GrantedRootStore::Folders& folders);
    // True when at least one mount root lists a visible entry. Unlike a volumes folder that also lists
    // the start-up disk, these roots hold other volumes only; a root that cannot be listed lists nothing.
    static bool hasExternalVolumes(const std::vector<std::string>& volumeRoots);
    // Detects the steps again (each time the flow is shown); the step index stays, limited to the steps.
    void redetectSteps();

    const std::vector<Step>& steps() const { return steps_; }
    int stepIndex() const { return stepIndex_; }
    Step currentStep() const;
    bool canGoBack() const { return stepIndex_ >= 1; }
    bool isCurrentStepSettled() const;
    bool showsSkip() const;
    PrimaryAction primaryAction() const;

    void advance();
    void goBack();

    // The capability a folder step asks for; none for welcome, system permissions and the summary.
    static std::optional<Capability> capabilityOf(Step step);
    // The symbol of a folder step's capability.
    static const char* stepSymbol(const Capability& capability);
    // The English texts of what a capability makes possible, in order.
    static std::vector<std::string_view> featureLines(const Capability& capability);
    // The rows of the summary, whichever steps were shown: home, Applications, the Homebrew folder when
    // the steps include it, other volumes and Full Disk Access.
    std::vector<Capability> summaryCapabilities() const;

    bool hasAccess(const Capability& capability) const { return services_.broker.hasAccess(capability); }
    // Whether the last pick for the capability's folder was the wrong folder (never for Applications).
    bool showsWrongFolder(const Capability& capability) const;
    // Opens the folder panel for the capability's grant; the step follows the access objects' states.
    void requestAccess(const Capability& capability);

    // Disables every permission request at once, then runs the request from the event loop and records
    // its outcome; a request while another runs is ignored.
    void requestPermission(const PermissionItem& item);
    bool isRequestingSystemPermissions() const { return requesting_; }
    std::optional<PermissionRequester::Outcome> permissionOutcome(PermissionID id) const;
    // Whether the permissions step shows the item granted, with nothing to set up: Full Disk Access when
    // the broker has it (always on a system without that permission), any other item when its request
    // came back granted.
    bool isPermissionGranted(PermissionID id) const;
    // The catalogue the permissions step lists.
    const std::vector<PermissionItem>& permissionItems() const { return PermissionItem::all(); }

    // Stores that onboarding is complete, then emits `finished`.
    void finish();

signals:
    void changed();
    void finished();

private:
    void setStepIndex(int index);
    void runPermissionRequest(PermissionID id);

    Services services_;
    std::vector<Step> steps_;
    int stepIndex_ = 0;
    bool requesting_ = false;
    std::map<PermissionID, PermissionRequester::Outcome> outcomes_;
    std::vector<std::pair<ChangeObservers*, ChangeObservers::Token>> observations_;
};

}  // namespace novra
