/*
 * Keeps one FolderGrant per root in a map and reports changes by comparing what callers can see.
 * Homebrew and external volumes get their grants in the constructor, while Applications gets one
 * at its first sandboxed request. Requests, revokes and revalidations take a snapshot first, work
 * through the grant and notify observers when a second snapshot differs. Queries for a root
 * without a grant fall back to its default folder and to a state set by the sandbox flag.
 */
#include "app/access/roots/granted_root_store.h"

#include <sys/stat.h>

#include "app/access/sandbox/same_folder.h"
#include "app/core/safety/homebrew_prefix.h"
#include "platform/fs/path_rules.h"
#include "platform/trash/volume_trash.h"

namespace novra {

namespace {

// stat follows links, so a link to a folder passes; a path that cannot be examined gives false.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string resolved(const std::string& path) { return fs::resolveSymlinks(fs::standardizePath(path)); }

}  // namespace

GrantedRootStore::Folders GrantedRootStore::systemFolders() {
    Folders folders;
    folders.volumeRoots = defaultVolumeRoots();
    return folders;
}

GrantedRootStore::GrantedRootStore(FolderGrantServices services, Folders folders)
    : services_(services), folders_(std::move(folders)) {
    // The callbacks made in grant read folders_, so this has to run after the members are
    // initialised.
    for (GrantedRoot root : kManagedRoots) grant(root, /*restoreStoredGrant=*/true);
}

// restoreStoredGrant matters just at creation: requestGrant passes false for Homebrew but receives
// the grant the constructor already restored.
FolderGrant& GrantedRootStore::grant(GrantedRoot root, bool restoreStoredGrant) {
    auto found = grants_.find(root);
    if (found != grants_.end()) return *found->second;
    FolderGrantConfiguration configuration{
        bookmarkKey(root), [this, root] { return defaultURL(root); }, std::string(panelMessage(root)),
        [this, root](const std::string& picked, const std::string& defaultFolder) {
            return isAcceptedFolder(picked, root, defaultFolder, folders_.volumeRoots);
        }};
    auto made = std::make_unique<FolderGrant>(std::move(configuration), services_, restoreStoredGrant);
    return *grants_.emplace(root, std::move(made)).first->second;
}

GrantedRootStore::Shown GrantedRootStore::shown() const {
    Shown shown{{}, deniedWrongFolder_};
    for (const auto& [root, grant] : grants_) {
        shown.roots.emplace_back(root, grant->state(), grant->folderURL(), grant->accessedURL());
    }
    return shown;
}

void GrantedRootStore::notifyIfChanged(const Shown& before) const {
    if (shown() != before) observers_.notify();
}

GrantedRootStore::State GrantedRootStore::state(GrantedRoot root) const {
    const auto found = grants_.find(root);
    return found == grants_.end() ? ungrantedState() : found->second->state();
}

std::string GrantedRootStore::url(GrantedRoot root) const {
    const auto found = grants_.find(root);
    return found == grants_.end() ? defaultURL(root) : found->second->folderURL();
}

std::optional<std::string> GrantedRootStore::accessedURL(GrantedRoot root) const {
    const auto found = grants_.find(root);
    return found == grants_.end() ? std::nullopt : found->second->accessedURL();
}

bool GrantedRootStore::requestGrant(GrantedRoot root) {
    if (!services_.sandboxed) return true;
    // Taken before the old refusal is cleared, so the clearing counts as a change: if Homebrew was
    // refused and a request for volumes is then cancelled, observers hear that the refusal is
    // gone.
    const Shown before = shown();
    deniedWrongFolder_.reset();
    FolderGrant& folderGrant = grant(root, /*restoreStoredGrant=*/false);
    const bool granted = folderGrant.requestGrant();
    if (!granted && folderGrant.deniedWrongFolder()) deniedWrongFolder_ = root;
    notifyIfChanged(before);
    return granted;
}

void GrantedRootStore::revoke(GrantedRoot root) {
    const Shown before = shown();
    const auto found = grants_.find(root);
    if (found != grants_.end()) {
        found->second->revoke();
    } else {
        // With no grant object, as for Applications before its first request, the stored bookmark
        // is removed directly rather than by building a grant just to revoke it.
        services_.defaults.remove(bookmarkKey(root));
    }
    if (deniedWrongFolder_ == root) deniedWrongFolder_.reset();
    notifyIfChanged(before);
}

void GrantedRootStore::revalidate() {
    // One snapshot spans the loop, so observers are notified once even if both roots expire
    // together.
    const Shown before = shown();
    for (GrantedRoot root : kManagedRoots) {
        const auto found = grants_.find(root);
        if (found != grants_.end()) found->second->revalidate();
    }
    notifyIfChanged(before);
}

std::string GrantedRootStore::defaultURL(GrantedRoot root) const {
    switch (root) {
        case GrantedRoot::applications:
            return folders_.applications;
        case GrantedRoot::homebrew:
            return folders_.homebrew ? folders_.homebrew() : homebrewPrefix();
        case GrantedRoot::externalVolumes:
            break;
    }
    // With "/media/user" missing and "/mnt" present the answer is "/mnt". If no entry exists the
    // first one is given, and an empty list gives "/mnt", so the returned path may not exist.
    for (const std::string& volumeRoot : folders_.volumeRoots) {
        if (isFolder(volumeRoot)) return volumeRoot;
    }
    return folders_.volumeRoots.empty() ? std::string("/mnt") : folders_.volumeRoots.front();
}

std::string GrantedRootStore::bookmarkKey(GrantedRoot root) {
    // The raw value is part of the stored key, so changing one would leave grants saved under the
    // old key unread.
    return "sandbox.root." + std::string(rawValue(root)) + ".bookmark";
}

std::string_view GrantedRootStore::panelMessage(GrantedRoot root) {
    switch (root) {
        case GrantedRoot::applications:
            return "Choose the Applications folder so Novra can list what is installed. Nothing is removed "
                   "now.";
        case GrantedRoot::homebrew:
            return "Choose your Homebrew folder so Novra can measure downloads and outdated versions. "
                   "Nothing is "
                   "removed now.";
        case GrantedRoot::externalVolumes:
            return "Choose the Volumes folder so Novra can see your external disks. Nothing is removed now.";
    }
    return {};
}

bool GrantedRootStore::isAcceptedFolder(const std::string& picked, GrantedRoot root,
                                        const std::string& defaultFolder,
                                        const std::vector<std::string>& volumeRoots) {
    if (isSameFolder(picked, defaultFolder)) return true;
    // Homebrew and Applications must match their default folder; a subfolder such as "Cellar" is
    // refused.
    if (root != GrantedRoot::externalVolumes) return false;
    // Judged where the pick really leads, so a link inside a mount root that points elsewhere is refused.
    const std::string pickedPath = resolved(picked);
    for (const std::string& volumeRoot : volumeRoots) {
        if (volumeRoot.empty()) continue;
        if (fs::isSameOrDescendant(pickedPath, resolved(volumeRoot))) return true;
    }
    return false;
}

bool GrantedRootStore::hasHomebrewPrefix() const {
    // homebrewPrefix() gives a path even when no candidate holds a "Cellar", so the folder has to
    // be checked again here.
    return folders_.homebrew && !locateHomebrewPrefix({folders_.homebrew()}).empty();
}

}  // namespace novra
