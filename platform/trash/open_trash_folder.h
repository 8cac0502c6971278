#pragma once
// A Trash folder with its files/ and info/ held open, each reached without following a symbolic link:
// what is listed or deleted through it stays in the Trash that was looked at, whatever the paths name
// afterwards. A Trash reached through a link is not opened at all: the link may lead anywhere.

#include <cstdint>
#include <optional>

#include "platform/fs/unique_fd.h"
#include "platform/trash/trash_folder.h"

namespace novra {

class OpenTrashFolder {
public:
    enum class State {
        open,        // the Trash folder and its files/ are real folders, held open (info/ too when it exists)
        missing,     // the Trash folder, its files/ or the folder meant to hold them does not exist
        unreadable,  // one of them, or info/, cannot be opened or is not a folder
        symlink,     // the folder holding the Trash (for the home Trash, the data folder such as
                     // $XDG_DATA_HOME), the Trash folder, its files/ or its info/ is a symbolic link
    };

    // Opens `trash` now. The folders above the one holding the Trash folder may be links.
    explicit OpenTrashFolder(const TrashFolder& trash);

    State state() const { return state_; }
    const TrashFolder& trash() const { return trash_; }

    // Descriptors of the folders held open; -1 unless the state is open, and for info/ also when it is
    // missing.
    int trashFd() const { return trashFd_.get(); }
    int filesFd() const { return filesFd_.get(); }
    int infoFd() const { return infoFd_.get(); }

    // The mount files/ lies on: an entry of it on another one is a mount point. Nothing unless open.
    std::optional<std::uint64_t> filesMountId() const { return filesMountId_; }

private:
    TrashFolder trash_;
    State state_ = State::unreadable;
    UniqueFd trashFd_;
    UniqueFd filesFd_;
    UniqueFd infoFd_;
    std::optional<std::uint64_t> filesMountId_;
};

}  // namespace novra
