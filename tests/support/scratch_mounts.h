#pragma once
// Mounts made by one test (bind mounts and small tmpfs), taken down lazily (MNT_DETACH), last first, when
// the object goes away: declare it after the temporary folder that holds the mount points, so the
// folder is removed only once nothing is mounted in it. Mounting needs CAP_SYS_ADMIN: a test skips
// when a call answers EPERM.

#include <sys/mount.h>

#include <cerrno>
#include <string>
#include <vector>

namespace novra::test {

class ScratchMounts {
public:
    ScratchMounts() = default;
    ScratchMounts(const ScratchMounts&) = delete;
    ScratchMounts& operator=(const ScratchMounts&) = delete;
    ~ScratchMounts() {
        for (auto target = targets_.rbegin(); target != targets_.rend(); ++target)
            ::umount2(target->c_str(), MNT_DETACH);
    }

    // Mounts the folder or file `source` at `target` (which must exist and be of the same kind); 0 or the
    // errno of mount(2).
    int bind(const std::string& source, const std::string& target) {
        return keep(::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr), target);
    }

    // Mounts a fresh tmpfs of 1 MiB at the folder `target`; 0 or the errno of mount(2).
    int tmpfs(const std::string& target) {
        return keep(::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m"), target);
    }

private:
    int keep(int result, const std::string& target) {
        if (result != 0) return errno;
        targets_.push_back(target);
        return 0;
    }

    std::vector<std::string> targets_;
};

}  // namespace novra::test
