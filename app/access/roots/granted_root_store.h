#pragma once
// The user's folder grants of the Homebrew folder and of external volumes: one state, one folder and at
// most one held access per root, each kept across launches as a bookmark under
// "sandbox.root.<raw value>.bookmark". The Applications root is accepted too (its grant normally lives in
// SandboxApplicationsAccess) but is neither restored nor revalidated here.
//
// A pick is acceptable when it is the root's default folder; for external volumes also any mount root
// ("/media/$USER", "/run/media/$USER", "/mnt") and anything below one. Confined to the main thread.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/access/change_observers.h"
#include "app/access/roots/granted_root.h"
#include "app/access/sandbox/folder_grant.h"

namespace novra {

class GrantedRootStore {
public:
    using State = FolderGrantState;

    // The roots restored at creation and revalidated, in this order.
    static constexpr std::array<GrantedRoot, 2> kManagedRoots{GrantedRoot::homebrew,
                                                              GrantedRoot::externalVolumes};

    // Where the roots' folders are; tests give their own.
    struct Folders {
        std::string applications = "/Applications";
        // Worked out afresh each time the Homebrew default folder is needed.
        std::function<std::string()> homebrew = homebrewPrefix;
        // The folders other volumes are mounted below; the first that exists is the default folder.
        std::vector<std::string> volumeRoots;
    };
    // The folders of this machine.
    static Folders systemFolders();

    // Restores the managed roots' grants before returning.
    explicit GrantedRootStore(FolderGrantServices services, Folders folders = systemFolders());
    // The grants' callbacks refer to the store, so it stays where it was made.
    GrantedRootStore(const GrantedRootStore&) = delete;
    GrantedRootStore& operator=(const GrantedRootStore&) = delete;

    State state(GrantedRoot root) const;
    // Whether the Homebrew default folder holds a Homebrew (`locateHomebrewPrefix`: its "Cellar" is a
    // folder); without one there is no Homebrew folder to have access to.
    bool hasHomebrewPrefix() const;
    // The granted folder once granted or restored (until `revoke`), else the default folder.
    std::string url(GrantedRoot root) const;
    std::optional<std::string> accessedURL(GrantedRoot root) const;
    // The root whose last pick was refused; cleared by the next request of any root or `revoke` of it.
    std::optional<GrantedRoot> deniedWrongFolder() const { return deniedWrongFolder_; }

    // True when the root's folder may be used now (at once when not sandboxed); false when the user
    // cancelled, picked an unacceptable folder, or access was refused.
    bool requestGrant(GrantedRoot root);
    void revoke(GrantedRoot root);
    // Moves each granted managed root whose folder is gone to `expired`, keeping its bookmark.
    void revalidate();

    std::string defaultURL(GrantedRoot root) const;
    static std::string bookmarkKey(GrantedRoot root);
    // The English text the panel shows for the root.
    static std::string_view panelMessage(GrantedRoot root);
    // The acceptance rule above, with `defaultFolder` the root's default folder.
    static bool isAcceptedFolder(const std::string& picked, GrantedRoot root,
                                 const std::string& defaultFolder,
                                 const std::vector<std::string>& volumeRoots);

    ChangeObservers& observers() { return observers_; }

private:
    struct Shown {
        std::vector<std::tuple<GrantedRoot, State, std::string, std::optional<std::string>>> roots;
        std::optional<GrantedRoot> deniedWrongFolder;

        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown() const;
    void notifyIfChanged(const Shown& before) const;
    FolderGrant& grant(GrantedRoot root, bool restoreStoredGrant);
    State ungrantedState() const { return services_.sandboxed ? State::needsGrant : State::notSandboxed; }

    FolderGrantServices services_;
    Folders folders_;
    std::map<GrantedRoot, std::unique_ptr<FolderGrant>> grants_;
    std::optional<GrantedRoot> deniedWrongFolder_;
    ChangeObservers observers_;
};

}  // namespace novra
