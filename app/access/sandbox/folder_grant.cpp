/*
 * Keeps three things in step for one folder: the access held on it, the bookmark stored for it and
 * the state shown. Construction works out the default folder and may restore a stored bookmark.
 * Requesting, revoking and revalidating share one pattern: take a snapshot of what is shown,
 * change the members, then notify if the snapshot no longer matches. Restoring skips that step, as
 * it runs inside the constructor, before an observer can be added.
 */
#include "app/access/sandbox/folder_grant.h"

#include <sys/stat.h>

#include "app/access/sandbox/same_folder.h"
#include "app/core/language/localized.h"
#include "platform/access/folder_bookmark.h"

namespace novra {

namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

FolderGrant::FolderGrant(FolderGrantConfiguration configuration, FolderGrantServices services,
                         bool restoreStoredGrant)
    : configuration_(std::move(configuration)), services_(services), state_(ungrantedState()) {
    // `requestGrant` calls `accepts` without checking it, and calling an empty `std::function`
    // throws, so the default has to be in place from the start.
    if (!configuration_.accepts) configuration_.accepts = isSameFolder;
    folder_ = configuration_.defaultFolder();
    if (restoreStoredGrant) restore();
}

void FolderGrant::notifyIfChanged(const Shown& before) const {
    if (shown() != before) observers_.notify();
}

void FolderGrant::stopHeldAccess() {
    if (accessed_) services_.scope.stopAccessing(*accessed_);
    accessed_.reset();
}

void FolderGrant::restore() {
    if (!services_.sandboxed) {
        state_ = State::notSandboxed;
        return;
    }
    const std::optional<PreferenceData> data = services_.defaults.dataValue(configuration_.bookmarkKey);
    if (!data) {
        state_ = State::needsGrant;
        return;
    }
    const std::optional<ResolvedFolderBookmark> resolved = resolveFolderBookmark(*data);
    if (!resolved || !services_.scope.startAccessing(resolved->path)) {
        // Forgetting the unusable bookmark makes `expired` a one-time report: the next start finds
        // no data and shows `needsGrant`. `folder_` still holds the default folder here.
        services_.defaults.remove(configuration_.bookmarkKey);
        state_ = State::expired;
        return;
    }
    accessed_ = resolved->path;
    folder_ = resolved->path;
    state_ = State::granted;
    if (resolved->stale) {
        // When the bookmark cannot be made again, the stale one stays and is tried at the next start.
        if (std::optional<PreferenceData> renewed = makeFolderBookmark(resolved->path)) {
            services_.defaults.set(configuration_.bookmarkKey, std::move(*renewed));
        }
    }
}

bool FolderGrant::requestGrant() {
    if (!services_.sandboxed) return true;
    const Shown before = shown();
    deniedWrongFolder_ = false;
    const std::string expected = configuration_.defaultFolder();
    // `expected` serves both as the panel's start folder and in the check of the pick, so the two
    // cannot differ within one request.
    const std::optional<std::string> picked =
        services_.picker.chooseFolder({expected, localized(configuration_.panelMessage)});
    bool granted = false;
    if (!picked) {
        // Cancelled: nothing else changes.
    } else if (!configuration_.accepts(*picked, expected)) {
        deniedWrongFolder_ = true;
    } else if (services_.scope.startAccessing(*picked)) {
        // Comes after the new access has started, so a refused pick leaves the old access, folder
        // and bookmark untouched.
        stopHeldAccess();
        accessed_ = *picked;
        folder_ = *picked;
        state_ = State::granted;
        // Without a bookmark the grant still holds for this run; the next start asks again.
        if (std::optional<PreferenceData> bookmark = makeFolderBookmark(*picked)) {
            services_.defaults.set(configuration_.bookmarkKey, std::move(*bookmark));
        }
        granted = true;
    }
    notifyIfChanged(before);
    return granted;
}

void FolderGrant::revoke() {
    const Shown before = shown();
    stopHeldAccess();
    services_.defaults.remove(configuration_.bookmarkKey);
    folder_ = configuration_.defaultFolder();
    deniedWrongFolder_ = false;
    state_ = ungrantedState();
    notifyIfChanged(before);
}

void FolderGrant::revalidate() {
    // `stat` follows links, so a link to a folder passes until the link or its target goes.
    if (state_ != State::granted || isFolder(folder_)) return;
    const Shown before = shown();
    stopHeldAccess();
    state_ = State::expired;
    notifyIfChanged(before);
}

}  // namespace novra
