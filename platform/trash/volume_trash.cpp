/*
 * Picks the Trash folder for moves on one volume, and separately lists the Trash folders already
 * present on other mounted volumes. Both look at the shared sticky folder before the private one.
 * The first stops at a folder it can use and may create it, while the second reports both kinds
 * and only reads. Nothing is cached, so each call looks at the disk afresh.
 */
#include "platform/trash/volume_trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/env/user_account.h"
#include "platform/trash/trash_directories.h"

namespace novra {

namespace {

// Adds a slash only where one is missing: "/" gives "/.Trash" and "/mnt/usb" gives
// "/mnt/usb/.Trash".
std::string joined(std::string_view top, std::string_view name) {
    std::string base(top);
    if (base.empty() || base.back() != '/') base += '/';
    return base + std::string(name);
}

// lstat does not follow a link in the last component, so a link to a sticky folder fails the
// S_ISDIR test.
bool isStickyRealDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

bool isRealDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The slash closing the prefix keeps the match to whole names: below "/mnt", "/mnt/usb" matches,
// but "/mnt2/usb" and "/mnt" itself do not.
bool isStrictlyBelow(std::string_view path, std::string_view root) {
    std::string prefix(root);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    return path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<TrashFolder> volumeTrashFolder(std::string_view topDirectory, uid_t uid) {
    std::string top(topDirectory);
    std::string uidText = std::to_string(uid);
    std::string shared = joined(top, ".Trash");
    if (isStickyRealDirectory(shared)) {
        TrashFolder trash{joined(shared, uidText), top};
        // A shared folder that cannot be prepared is no failure yet: control falls through to the
        // private one.
        if (ensureTrashFolder(trash, uid)) return trash;
    }
    TrashFolder own{joined(top, ".Trash-" + uidText), top};
    if (ensureTrashFolder(own, uid)) return own;
    return std::nullopt;
}

std::vector<std::string> defaultVolumeRoots(std::string_view userName) {
    std::string user(userName);
    // With an empty name "/media/" would become a root and take in the mounts of every user.
    if (user.empty()) return {"/mnt"};
    return {"/media/" + user, "/run/media/" + user, "/mnt"};
}

std::vector<std::string> defaultVolumeRoots() { return defaultVolumeRoots(currentUserName()); }

std::vector<VolumeTrash> otherVolumeTrashes(const std::vector<std::string>& mountPoints,
                                            const std::vector<std::string>& roots, uid_t uid) {
    std::vector<VolumeTrash> found;
    std::vector<std::string> seen;
    std::string uidText = std::to_string(uid);
    for (const auto& mountPoint : mountPoints) {
        if (std::find(seen.begin(), seen.end(), mountPoint) != seen.end()) continue;
        bool belowRoot = std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
            return isStrictlyBelow(mountPoint, root);
        });
        if (!belowRoot) continue;
        seen.push_back(mountPoint);

        std::string shared = joined(mountPoint, ".Trash");
        std::string sharedFiles = joined(shared, uidText + "/files");
        // Each level is tested by itself, because lstat on the files folder alone would follow a
        // link higher up in the path.
        if (isStickyRealDirectory(shared) && isRealDirectory(joined(shared, uidText)) &&
            isRealDirectory(sharedFiles))
            found.push_back({mountPoint, sharedFiles});
        std::string own = joined(mountPoint, ".Trash-" + uidText);
        std::string ownFiles = own + "/files";
        if (isRealDirectory(own) && isRealDirectory(ownFiles)) found.push_back({mountPoint, ownFiles});
    }
    return found;
}

}  // namespace novra
