#include "platform/trash/open_trash_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/trash/mount_table.h"

namespace novra {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the folder `name` of `dirFd` (AT_FDCWD: a path) without following a final link; on failure tells a
// link and a missing entry apart from anything else.
OpenTrashFolder::State openFolder(int dirFd, const std::string& name, UniqueFd& fd) {
    fd.reset(::openat(dirFd, name.c_str(), kFolderFlags));
    if (fd.valid()) return OpenTrashFolder::State::open;
    const int openError = errno;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return OpenTrashFolder::State::symlink;
    return openError == ENOENT ? OpenTrashFolder::State::missing : OpenTrashFolder::State::unreadable;
}

// The folder that holds `path` and the name of `path` in it, as written, trailing slashes left out.
std::pair<std::string, std::string> splitPath(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", std::string(path)};
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

}  // namespace

OpenTrashFolder::OpenTrashFolder(const TrashFolder& trash) : trash_(trash) {
    const auto [parent, name] = splitPath(trash.path);
    UniqueFd parentFd;
    if (name.empty() || name == "." || name == ".." || name == "/") return;
    state_ = openFolder(AT_FDCWD, parent, parentFd);
    if (state_ == State::open) state_ = openFolder(parentFd.get(), name, trashFd_);
    if (state_ == State::open) state_ = openFolder(trashFd_.get(), "files", filesFd_);
    if (state_ == State::open) {
        // info/ may be missing (nothing to describe yet), but never a link or anything but a folder.
        const State info = openFolder(trashFd_.get(), "info", infoFd_);
        if (info != State::missing) state_ = info;
    }
    if (state_ == State::open) {
        filesMountId_ = mountIdOf(filesFd_.get());
        if (!filesMountId_) state_ = State::unreadable;
    }
    if (state_ != State::open) {
        infoFd_.reset();
        filesFd_.reset();
        trashFd_.reset();
    }
}

}  // namespace novra
