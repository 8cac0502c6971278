#pragma once
// One user-granted folder: restored from its stored bookmark at creation, asked for in the folder panel,
// checked for still being there, and given up on request. The home and Applications folder grants and
// each root of the granted-root store are configurations of it.
//
// Outside the sandbox nothing needs granting: the state stays `notSandboxed` and a request succeeds at
// once without a panel. Nothing here throws or reports an error in words; failures show only as the
// state, the wrong-folder flag and the result of `requestGrant`. Confined to the main thread.

#include <functional>
#include <optional>
#include <string>

#include "app/access/change_observers.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "platform/env/sandbox.h"
#include "platform/preferences/preference_store.h"

namespace novra {

enum class FolderGrantState { notSandboxed, needsGrant, granted, expired };

// What a grant uses of the system; the references must outlive the grant.
struct FolderGrantServices {
    PreferenceStore& defaults;
    FolderPicker& picker;
    FolderAccessScope& scope;
    bool sandboxed = isSandboxed();
};

struct FolderGrantConfiguration {
    std::string bookmarkKey;
    // The folder asked for; worked out afresh at each use.
    std::function<std::string()> defaultFolder;
    // The English text the panel shows, looked up in the interface language when the panel opens.
    std::string panelMessage;
    // Whether a picked folder is acceptable for the default folder; `isSameFolder` when not given.
    std::function<bool(const std::string& picked, const std::string& defaultFolder)> accepts;
};

class FolderGrant {
public:
    using State = FolderGrantState;

    // Restores the stored grant before returning unless `restoreStoredGrant` is false.
    FolderGrant(FolderGrantConfiguration configuration, FolderGrantServices services,
                bool restoreStoredGrant = true);
    virtual ~FolderGrant() = default;
    FolderGrant(const FolderGrant&) = delete;
    FolderGrant& operator=(const FolderGrant&) = delete;

    State state() const { return state_; }
    // The granted folder once a grant was made or restored in this run (also after it expired, until
    // `revoke`); otherwise the default folder.
    const std::string& folderURL() const { return folder_; }
    // The folder access is held on; present exactly while the state is `granted`.
    const std::optional<std::string>& accessedURL() const { return accessed_; }
    // The last folder picked in the panel was not acceptable; cleared by the next request or `revoke`.
    bool deniedWrongFolder() const { return deniedWrongFolder_; }
    const std::string& bookmarkKey() const { return configuration_.bookmarkKey; }
    bool sandboxed() const { return services_.sandboxed; }

    // True when the folder may be used now (at once when not sandboxed); false when the user cancelled,
    // picked an unacceptable folder, or access was refused. A new grant replaces an older one only once
    // access to the new folder has started.
    bool requestGrant();
    // Gives the grant up and forgets its bookmark.
    void revoke();
    // A granted folder that is no longer a folder moves the grant to `expired`, keeping its bookmark.
    void revalidate();

    ChangeObservers& observers() { return observers_; }

private:
    struct Shown {
        State state;
        std::string folder;
        std::optional<std::string> accessed;
        bool deniedWrongFolder;

        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown() const { return {state_, folder_, accessed_, deniedWrongFolder_}; }
    void notifyIfChanged(const Shown& before) const;
    void restore();
    void stopHeldAccess();
    State ungrantedState() const { return services_.sandboxed ? State::needsGrant : State::notSandboxed; }

    FolderGrantConfiguration configuration_;
    FolderGrantServices services_;
    State state_;
    std::string folder_;
    std::optional<std::string> accessed_;
    bool deniedWrongFolder_ = false;
    ChangeObservers observers_;
};

}  // namespace novra
