/*
 * Creates folders with mode 0700 and judges success by what stands at the path afterwards, not by
 * mkdir's result, so an existing folder passes too. The Trash folder comes before files/ and
 * info/, which are made without their parents.
 */
#include "platform/trash/trash_directories.h"

#include <sys/stat.h>

#include <cerrno>

namespace novra {

namespace {

bool isDirectory(const std::string& path, bool followLink, std::optional<uid_t> owner) {
    struct stat st {};
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    return S_ISDIR(st.st_mode) && (!owner || st.st_uid == *owner);
}

}  // namespace

bool ensurePrivateDirectory(const std::string& path, bool withParents, bool followLink,
                            std::optional<uid_t> owner) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno == ENOENT && withParents) {
        // With only "/a" present, "/a/b/c" fails with ENOENT, the recursion makes "/a/b", and the
        // second mkdir succeeds. A slash at index 0 ends the climb.
        std::size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0 &&
            ensurePrivateDirectory(path.substr(0, slash), true, true))
            ::mkdir(path.c_str(), 0700);
    }
    return isDirectory(path, followLink, owner);
}

bool ensureTrashFolder(const TrashFolder& trash, std::optional<uid_t> owner) {
    // The folders above the home Trash may be links; the Trash itself never is, as readers refuse one.
    bool home = trash.topDirectory.empty();
    return ensurePrivateDirectory(trash.path, home, false, owner) &&
           ensurePrivateDirectory(trash.filesPath(), false, false, owner) &&
           ensurePrivateDirectory(trash.infoPath(), false, false, owner);
}

}  // namespace novra
