#pragma once
// For the removal tests: a coordinator that works on a temporary home folder with its own Trash, no
// mount table (every path is on the home's volume), no running applications and English texts; and a
// folder made again on the inode it had.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/removal/trash_providing.h"
#include "platform/trash/trash_folder.h"
#include "platform/trash/trash_mover.h"

namespace novra::test {

inline SafeActionCoordinator::Configuration coordinatorConfigurationIn(const std::string& home,
                                                                       const TrashFolder& trash,
                                                                       std::shared_ptr<DeletionLogging> log) {
    return {
        .policy = PathPolicy{{}, home, {}},
        .trash = std::make_shared<SystemTrashProvider>(TrashMover(trash, home + "/no-mountinfo", ::getuid())),
        .log = std::move(log),
        .runningApplicationIds = [] { return std::set<std::string>{}; },
        .home = home,
        .homeTrash = trash,
        .localize = [](std::string_view english) { return std::string(english); },
    };
}

// Deletes the folder at `path` with what it holds and makes it again with a file `inside` it, as often as
// it takes the file system to hand the new folder the inode the old one had (ext4 does so at once or on the
// next try), at most eight times: a file system that never reuses an inode gives another one.
inline void remakeFolderOnItsInode(const std::string& path, const std::string& inside) {
    const auto inode = [&path] {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directory(path);
        std::ofstream(path + "/" + inside) << "new";
        if (inode() == before) return;
    }
}

}  // namespace novra::test
