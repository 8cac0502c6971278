#pragma once
// The state behind the Permissions tab: what Novra can reach now (one row per folder grant and Full Disk
// Access, with the control that grants or gives it up), the capability probe run off the main thread on
// request, its plain-text report copied, and the maintenance the user does himself with its command to
// copy. Lives on the main thread; follows the access objects it is given, which must outlive it.

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/access/permissions/permission_requester.h"
#include "app/access/probe/capability_probe.h"
#include "app/access/roots/capability.h"
#include "app/access/roots/capability_broker.h"
#include "app/access/roots/granted_root_store.h"
#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/core/maintenance/guided_action.h"

namespace novra {

class DetachedWorkPool;

class CapabilityCenterViewModel : public QObject {
    Q_OBJECT

public:
    // The application's shared access objects.
    struct Access {
        SandboxHomeAccess& home;
        SandboxApplicationsAccess& applications;
        GrantedRootStore& roots;
        CapabilityBroker& broker;
        PermissionRequester& requester;
    };

    // What the model calls besides the access objects.
    struct Services {
        // Runs the capability probe; called off the main thread.
        std::function<CapabilityProbe::Report()> probe;
        // Clears the clipboard, then puts `text` on it.
        std::function<void(const QString& text)> copyText;
        // Opens a settings address (only called for one that has the form of a URL).
        std::function<void(const std::string& address)> openAddress;
        // The pool the probe runs on; none is the shared pool.
        DetachedWorkPool* pool = nullptr;
    };

    enum class Control { none, grant, openSettings };

    // One access row: the capability, its symbol, whether it is usable now, and its controls.
    struct AccessRow {
        Capability capability;
        const char* symbol;
        bool hasAccess;
        bool offersRevoke;
        Control control;
    };

    // The capabilities of the rows, in order (the application's own data is never shown).
    static const std::array<Capability, 5>& rowCapabilities();

    CapabilityCenterViewModel(Access access, Services services, QObject* parent = nullptr);
    ~CapabilityCenterViewModel() override;

    // Read afresh from the access objects at each call. The Homebrew folder has a row only when a
    // Homebrew was found as the model was made (the rows stay the same while the model lives).
    std::vector<AccessRow> accessRows() const;
    // "Continue": the folder panel of a folder, the settings for Full Disk Access.
    void grant(const Capability& capability);
    // "Revoke", without confirmation; nothing for Full Disk Access. A folder that stays usable (outside a
    // sandbox Novra reads with the account's own rights) becomes `unrevokable` and its note is announced.
    void revoke(const Capability& capability);
    // The row whose "Revoke" changed nothing, until the next grant or revoke.
    const std::optional<Capability>& unrevokable() const { return unrevokable_; }
    // What the row of `unrevokable` says.
    static QString unrevokableNote();
    // Probes Full Disk Access again (when the tab is shown).
    void refreshFullDiskStatus() { access_.broker.refreshFullDiskStatus(); }

    // Starts the probe unless it runs; the report replaces the previous one when it ends.
    void runDiagnostics();
    bool isProbing() const { return isProbing_; }
    const std::optional<CapabilityProbe::Report>& report() const { return report_; }
    // "%lld working · %lld blocked" of the report; empty without one.
    QString countText() const;
    // Copies the report's text and announces "Report copied"; nothing without a report.
    void copyReport();

    // Built in the interface language at creation.
    const std::vector<GuidedAction>& actions() const { return actions_; }
    // "Needs administrator rights", … in the interface language.
    static QString reasonText(GuidedAction::Reason reason);
    // Whether the action's settings address is present, has the form of a URL and this desktop has a
    // place to tell the person about (`settingsGuide`).
    static bool offersSettings(const GuidedAction& action);
    // Where the desktop's settings for the action are, in the interface language; empty when there is no
    // such place.
    static QString settingsGuide(const GuidedAction& action);
    // Hands the address on, shows and announces where to look.
    void openSettings(const GuidedAction& action);
    // The action whose settings guide shows, until another one is opened.
    const std::optional<std::string>& guideShown() const { return guideShown_; }
    // Copies the action's command, announces "Command copied" and marks the action as the copied one.
    void copyCommand(const GuidedAction& action);
    const std::optional<std::string>& copiedHint() const { return copiedHint_; }

signals:
    void accessChanged();
    void isProbingChanged();
    void reportChanged();
    void copiedHintChanged();
    void guideShownChanged();
    void unrevokableChanged();
    // A text for assistive technologies to speak.
    void announced(const QString& text);

private:
    Access access_;
    Services services_;
    std::vector<GuidedAction> actions_;
    std::optional<CapabilityProbe::Report> report_;
    bool isProbing_ = false;
    std::optional<std::string> copiedHint_;
    std::optional<std::string> guideShown_;
    std::optional<Capability> unrevokable_;
    bool listsHomebrew_ = true;
    std::stop_source probeStop_;
    std::vector<std::pair<ChangeObservers*, ChangeObservers::Token>> observing_;
};

}  // namespace novra
