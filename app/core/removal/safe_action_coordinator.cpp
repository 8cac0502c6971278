#include "app/core/removal/safe_action_coordinator.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "app/core/apps/running_application_ids.h"
#include "app/core/home/real_home.h"
#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"
#include "app/core/safety/app_protection_policy.h"
#include "platform/env/user_folders.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/trash/mount_table.h"
#include "platform/trash/trash_eraser.h"
#include "platform/trash/trash_error.h"

namespace novra {

namespace {

constexpr std::string_view kOnlyFromTrash = "emptying the Trash only accepts items from the Trash itself";
constexpr std::string_view kTrashUnreadable =
    "couldn't read the Trash; check disk access in Settings ▸ Privacy & Security";
constexpr std::string_view kTrashIsShortcut = "the Trash was replaced by a shortcut; nothing was deleted";
constexpr std::string_view kCouldNotTrash = "Couldn’t move it to the Trash: %@";
constexpr std::string_view kChangedSinceScan =
    "another item now stands at this path; it changed after the scan and was left in place";
constexpr std::string_view kRewrittenSinceScan = "this file was changed after the scan and was left in place";
constexpr std::string_view kNoHistory = "history unavailable; nothing was deleted for safety";
constexpr std::string_view kHistoryNotSaved =
    "couldn't record the removal in the history; nothing was deleted";
constexpr std::string_view kAlreadyInTrash = "This item is already in the Trash.";
constexpr std::string_view kPartOfTrash = "This is part of the Trash itself; the Trash can only be emptied.";

// The item's place with the links of the folders leading to it resolved, given its folder so resolved; a
// final link stays itself.
std::string realPlaceOf(const std::string& path, const std::string& resolvedFolder) {
    const std::string name = fs::lastPathComponent(path);
    if (name == "." || name == ".." || name == "/" || name.empty()) return fs::resolveSymlinks(path);
    return fs::appendingPathComponent(resolvedFolder, name);
}

// Why `place` may not go to the Trash whose folder is `trash` (real path): an item in its files/, or the
// folder, its files/, info/ or anything else in it.
std::optional<std::string_view> refusalInTrash(const std::string& place, const std::string& trash) {
    const std::string files = fs::appendingPathComponent(trash, "files");
    if (fs::isDescendant(place, files)) return kAlreadyInTrash;
    if (fs::isSameOrDescendant(place, trash)) return kPartOfTrash;
    return std::nullopt;
}

// True when `place` is, or lies in, a "<top>/.Trash-<digits>" folder: a volume Trash of some user.
bool isOtherUsersVolumeTrash(const std::string& place, const std::string& top) {
    if (!fs::isDescendant(place, top)) return false;
    std::string_view below = std::string_view(place).substr(top == "/" ? 1 : top.size() + 1);
    below = below.substr(0, below.find('/'));
    constexpr std::string_view kPrefix = ".Trash-";
    if (!below.starts_with(kPrefix) || below.size() == kPrefix.size()) return false;
    return std::all_of(below.begin() + kPrefix.size(), below.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view placementRefusal(TrashPlacement placement) {
    switch (placement) {
        case TrashPlacement::trashUnreadable:
            return kTrashUnreadable;
        case TrashPlacement::trashIsSymlink:
            return kTrashIsShortcut;
        case TrashPlacement::insideTrash:
        case TrashPlacement::notInTrash:
            break;
    }
    return kOnlyFromTrash;
}

// Only "nothing is there" counts as missing (the error of examining the entry itself, so a link whose
// target is gone still exists and can be removed). Any other error leaves the decision to the removal.
bool entryIsMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// Why the entry now at the path (`info`, as examined once for this item) is not what the scanner saw, or
// none: another entry (also one handed the freed inode of the scanned one) or the file rewritten in place. An
// entry that cannot be examined is left to the removal, which reports why it failed; what the scan did not
// record is not compared.
std::optional<std::string_view> changeSinceScan(const std::optional<fs::EntryInfo>& info,
                                                const fs::EntryIdentity& scanned) {
    if (!info) return std::nullopt;
    switch (fs::identityChange(scanned, info->entryIdentity())) {
        case fs::IdentityChange::replaced:
            return kChangedSinceScan;
        case fs::IdentityChange::rewritten:
            return kRewrittenSinceScan;
        case fs::IdentityChange::none:
            break;
    }
    return std::nullopt;
}

}  // namespace

SafeActionCoordinator::SafeActionCoordinator(Configuration configuration)
    : config_(std::move(configuration)), resolvedHomeTrash_(fs::resolveSymlinks(config_.homeTrash.path)) {}

std::unique_ptr<SafeActionCoordinator> SafeActionCoordinator::forCurrentRun(
    std::shared_ptr<DeletionLogging> log, const PreferenceStore& preferences) {
    std::string home = fs::standardizePath(realHomeDirectoryPath());
    const std::string dataHome = dataHomeFolder(home);
    TrashFolder homeTrash = homeTrashFolder(home, dataHome.empty() ? nullptr : dataHome.c_str());
    return std::make_unique<SafeActionCoordinator>(Configuration{
        .policy = PathPolicy::forCurrentRun(preferences),
        .trash =
            std::make_shared<SystemTrashProvider>(TrashMover(homeTrash, "/proc/self/mountinfo", ::getuid())),
        .log = std::move(log),
        .runningApplicationIds =
            [] {
                std::vector<std::string> running = runningApplicationIds();
                return std::set<std::string>(running.begin(), running.end());
            },
        .home = std::move(home),
        .homeTrash = std::move(homeTrash),
        .localize = {},
    });
}

std::string SafeActionCoordinator::text(std::string_view english) const {
    return config_.localize ? config_.localize(english) : localized(english);
}

OperationOutcome SafeActionCoordinator::remove(const Candidate& candidate, RemovalContext context,
                                               const std::optional<std::string>& owner) {
    std::lock_guard lock(mutex_);
    return removeLocked(candidate, context, owner);
}

// The checks run in this order and the first that decides ends the call.
OperationOutcome SafeActionCoordinator::removeLocked(const Candidate& candidate, RemovalContext context,
                                                     const std::optional<std::string>& owner) {
    const bool emptyingTrash = context == RemovalContext::emptyTrash;
    const bool permanent = candidate.removalMode == RemovalMode::permanent;

    // 1. Placement, read once: a permanent deletion later happens in the Trash opened here, and only
    // there.
    std::optional<OpenPlacement> placement;
    if (emptyingTrash || permanent) placement = openPlacement(candidate);
    if (emptyingTrash && !(placement->placement == TrashPlacement::insideTrash && permanent))
        return OperationOutcome::refusedProtected(text(placementRefusal(placement->placement)));

    // The folder the item is in, its links resolved once for the checks below and kept for the next item of
    // the same folder: these checks come before the move, which opens the folder and runs them again on the
    // place the kernel names, so a folder swapped for a link meanwhile is still judged where it leads.
    const std::string folder = fs::deletingLastPathComponent(candidate.path);
    if (lastFolder_.first != folder) lastFolder_ = {folder, fs::resolveSymlinks(folder)};
    const std::string& resolvedFolder = lastFolder_.second;

    // 2. What is in the Trash, or is the Trash, is never moved into it: only emptying removes it.
    if (!permanent) {
        if (auto reason = trashFolderRefusal(realPlaceOf(candidate.path, resolvedFolder)))
            return OperationOutcome::refusedProtected(std::move(*reason));
    }

    // 3-5. The path policy (also through the parent folder's links), system components, and the
    // application the item belongs to.
    if (auto reason = refusal(candidate.path, resolvedFolder, context, owner))
        return OperationOutcome::refusedProtected(std::move(*reason));

    // 6-7 for an item to be moved happen in the mover, on the entry it finds in the folder it opened, right
    // before the move.
    if (!permanent) return moveToTrash(candidate, context, owner);

    // 6. Existence of the entry itself.
    std::error_code entryError;
    const std::optional<fs::EntryInfo> entry = fs::entryInfo(candidate.path, entryError);
    if (!entry && entryIsMissing(entryError)) return OperationOutcome::skippedMissing();

    // 7. The entry is still the one that was scanned: a file put in its place since, or the file rewritten
    // in place since, is not what the user chose.
    if (candidate.identity) {
        if (const std::optional<std::string_view> change = changeSinceScan(entry, *candidate.identity))
            return OperationOutcome::refusedProtected(text(*change));
    }

    // 8. Removal.
    return removeForGood(candidate, std::move(*placement));
}

OperationOutcome SafeActionCoordinator::moveToTrash(const Candidate& candidate, RemovalContext context,
                                                    const std::optional<std::string>& owner) {
    // The mover opens the item's folder, examines the entry in it and hands both here: the entry must still
    // be the one scanned (7), and the checks above run again on the place the folder really has (its
    // folder as the kernel names the open folder: resolved), so a folder swapped for a link since is still
    // judged where it leads.
    const MoveApproval approve = [&](const std::string& realPath,
                                     const fs::EntryInfo& entry) -> std::optional<std::string> {
        if (candidate.identity) {
            if (const std::optional<std::string_view> change = changeSinceScan(entry, *candidate.identity))
                return text(*change);
        }
        if (auto reason = trashFolderRefusal(realPath)) return reason;
        return refusal(realPath, fs::deletingLastPathComponent(realPath), context, owner);
    };
    try {
        config_.trash->trashItem(candidate.path, approve);
        return OperationOutcome::trashed();
    } catch (const TrashMoveRefused& refused) {
        return OperationOutcome::refusedProtected(refused.what());
    } catch (const TrashError& error) {
        // 6. The mover found no entry (or no folder) there: skipped, not failed, once the path confirms it.
        std::error_code entryError;
        if (entryIsMissing(error.code()) && !fs::entryInfo(candidate.path, entryError) &&
            entryIsMissing(entryError))
            return OperationOutcome::skippedMissing();
        return OperationOutcome::failed(formatText(text(kCouldNotTrash), {error.what()}));
    } catch (const std::exception& error) {
        return OperationOutcome::failed(formatText(text(kCouldNotTrash), {error.what()}));
    }
}

std::optional<std::string> SafeActionCoordinator::refusal(const std::string& path,
                                                          const std::string& resolvedFolder,
                                                          RemovalContext context,
                                                          const std::optional<std::string>& owner) const {
    const bool emptyingTrash = context == RemovalContext::emptyTrash;
    const ValidationFlags flags{
        .forTrashEmptying = emptyingTrash,
        .forOwnedUninstall = owner.has_value() && context == RemovalContext::uninstall,
        .forSelfUninstall = context == RemovalContext::selfUninstall};
    if (auto reason = config_.policy.validateInResolvedFolder(path, resolvedFolder, flags)) return reason;
    if (emptyingTrash) return std::nullopt;
    return componentRefusal(path, context, owner);
}

std::optional<std::string> SafeActionCoordinator::moveRefusal(const std::string& path,
                                                              const std::string& resolvedFolder,
                                                              RemovalContext context) const {
    if (auto reason =
            trashFolderRefusal(fs::appendingPathComponent(resolvedFolder, fs::lastPathComponent(path))))
        return reason;
    const ValidationFlags flags{.forSelfUninstall = context == RemovalContext::selfUninstall};
    if (auto reason = config_.policy.validateInResolvedFolder(path, resolvedFolder, flags)) return reason;
    return componentRefusal(path, context, std::nullopt);
}

std::optional<std::string> SafeActionCoordinator::componentRefusal(
    const std::string& path, RemovalContext context, const std::optional<std::string>& owner) const {
    if (AppProtectionPolicy::isProtectedTemporaryPath(path))
        return text(AppProtectionPolicy::kProtectedComponentText);
    const std::string identifier = owner ? *owner : fs::lastPathComponent(path);
    if (AppProtectionPolicy::isProtectedIdentifier(identifier, context))
        return text(AppProtectionPolicy::kProtectedAppDataText);
    return std::nullopt;
}

std::optional<std::string> SafeActionCoordinator::trashFolderRefusal(const std::string& realPlace) const {
    std::optional<std::string_view> reason = refusalInTrash(realPlace, resolvedHomeTrash_);
    // A volume's Trash is "<top>/.Trash-<uid>" or "<top>/.Trash/<uid>"; the mount table is read only for a
    // place that can be in one.
    if (!reason && realPlace.find("/.Trash") != std::string::npos) {
        const std::string top = mountPointContaining(realPlace, readMountPoints(config_.mountInfoPath));
        const std::string uid = std::to_string(config_.uid);
        const std::string shared = fs::appendingPathComponent(top, ".Trash");
        reason = refusalInTrash(realPlace, fs::appendingPathComponent(top, ".Trash-" + uid));
        if (!reason) reason = refusalInTrash(realPlace, fs::appendingPathComponent(shared, uid));
        // The shared folder holds every user's Trash, and ".Trash-<uid>" is another user's: none is moved.
        if (!reason && (fs::isSameOrDescendant(realPlace, shared) || isOtherUsersVolumeTrash(realPlace, top)))
            reason = kPartOfTrash;
    }
    if (!reason) return std::nullopt;
    return text(*reason);
}

OperationOutcome SafeActionCoordinator::removeForGood(const Candidate& candidate, OpenPlacement placement) {
    if (placement.placement != TrashPlacement::insideTrash)
        return OperationOutcome::refusedProtected(text(placementRefusal(placement.placement)));
    if (!config_.log) return OperationOutcome::failed(text(kNoHistory));
    if (!config_.log->recordPendingPermanent(candidate.path))
        return OperationOutcome::failed(text(kHistoryNotSaved));
    try {
        placement.eraser->erase(candidate.path);
        return OperationOutcome::removedPermanently();
    } catch (const std::exception& error) {
        return OperationOutcome::failed(error.what());
    }
}

TrashPlacement SafeActionCoordinator::trashPlacement(const Candidate& candidate) const {
    return openPlacement(candidate).placement;
}

SafeActionCoordinator::OpenPlacement SafeActionCoordinator::openPlacement(const Candidate& candidate) const {
    TrashEraser eraser(config_.homeTrash);
    switch (eraser.state()) {
        case TrashEraser::State::unreadable:
            return {TrashPlacement::trashUnreadable, std::nullopt};
        case TrashEraser::State::symlink:
            return {TrashPlacement::trashIsSymlink, std::nullopt};
        case TrashEraser::State::open:
            break;
    }
    // The parent as written, resolved as the kernel walks it, must be the files/ folder now held open.
    if (!eraser.holdsDirectly(candidate.path)) return {TrashPlacement::notInTrash, std::nullopt};
    return {TrashPlacement::insideTrash, std::move(eraser)};
}

SafeActionCoordinator::RecordedResult SafeActionCoordinator::recordResult(const Candidate& candidate,
                                                                          const OperationOutcome& outcome) {
    std::lock_guard lock(mutex_);
    return recordLocked(candidate, outcome);
}

SafeActionCoordinator::RecordedResult SafeActionCoordinator::recordLocked(const Candidate& candidate,
                                                                          const OperationOutcome& outcome) {
    const bool recorded = !config_.log || config_.log->recordOutcome(candidate, outcome);
    return {OperationResult{candidate, outcome, std::chrono::system_clock::now()}, recorded};
}

SafeActionCoordinator::RunResults SafeActionCoordinator::refuseAll(const std::vector<Candidate>& candidates,
                                                                   const std::string& reason,
                                                                   const ResultHandler& onResult) {
    std::lock_guard lock(mutex_);
    RunResults run;
    for (const Candidate& candidate : candidates) {
        RecordedResult handled = recordLocked(candidate, OperationOutcome::refusedProtected(reason));
        run.results.push_back(handled.result);
        if (onResult) onResult(handled.result);
        if (!handled.recorded) {
            run.historyFailed = true;
            break;
        }
    }
    return run;
}

}  // namespace novra
