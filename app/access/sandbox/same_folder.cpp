/*
 * Compares two folders first by file identity, which sees through links and different spellings,
 * then by resolved path text.
 */
#include "app/access/sandbox/same_folder.h"

#include <sys/stat.h>

#include "platform/fs/path_rules.h"

namespace novra {

namespace {

bool statFollowing(const std::string& path, struct stat& info) {
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool isSameFolder(const std::string& picked, const std::string& expected) {
    struct stat pickedInfo {};
    struct stat expectedInfo {};
    if (statFollowing(picked, pickedInfo) && statFollowing(expected, expectedInfo) &&
        pickedInfo.st_dev == expectedInfo.st_dev && pickedInfo.st_ino == expectedInfo.st_ino) {
        return true;
    }
    // Lets two spellings of a missing folder match: "missing/a/../b" and "missing/b" both come
    // down to "missing/b".
    return fs::resolveSymlinks(fs::standardizePath(picked)) ==
           fs::resolveSymlinks(fs::standardizePath(expected));
}

}  // namespace novra
