/*
 * Decides access afresh from the file system at each start and keeps no state, so stopping has
 * nothing to undo.
 */
#include "platform/access/folder_access_scope.h"

#include <sys/stat.h>
#include <unistd.h>

namespace novra {

bool ReadableFolderScope::startAccessing(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return ::access(path.c_str(), R_OK | X_OK) == 0;
}

void ReadableFolderScope::stopAccessing(const std::string&) {}

}  // namespace novra
