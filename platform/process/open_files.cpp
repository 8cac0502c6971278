#include "platform/process/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <tuple>

#include "platform/fs/directory_listing.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

bool isNumber(std::string_view name) {
    return !name.empty() && name.size() <= 10 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool lessThan(const fs::FileIdentity& a, const fs::FileIdentity& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
}

// The names of the entries of the open folder `fd` that are numbers (process ids, descriptor numbers),
// whatever their kind.
std::vector<std::string> numberedEntries(int fd) {
    std::vector<std::string> names;
    std::error_code error;
    fs::readDirectoryAt(
        fd, /*skipHidden=*/true,
        [&names](std::string_view name, const fs::EntryInfo&) {
            if (isNumber(name)) names.emplace_back(name);
        },
        {}, error);
    return names;
}

}  // namespace

OpenFiles OpenFiles::read(const std::string& procRoot) {
    OpenFiles open;
    const UniqueFd root(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return open;
    for (const std::string& pid : numberedEntries(root.get())) {
        const std::string fdFolder = pid + "/fd";
        const UniqueFd descriptors(
            ::openat(root.get(), fdFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!descriptors.valid()) continue;
        for (const std::string& number : numberedEntries(descriptors.get())) {
            // The link is followed on purpose: the kernel's link leads to the open file itself, even one
            // renamed or removed since it was opened.
            struct stat info {};
            if (::fstatat(descriptors.get(), number.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode))
                continue;
            open.files_.push_back(
                {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
        }
    }
    std::sort(open.files_.begin(), open.files_.end(), lessThan);
    open.files_.erase(std::unique(open.files_.begin(), open.files_.end()), open.files_.end());
    return open;
}

bool OpenFiles::contains(const fs::FileIdentity& file) const {
    return std::binary_search(files_.begin(), files_.end(), file, lessThan);
}

bool OpenFiles::holdsOpen(const std::string& path) const {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    return info && contains(info->entryIdentity().file);
}

}  // namespace novra
