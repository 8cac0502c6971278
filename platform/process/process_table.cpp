#include "platform/process/process_table.h"

#include <unistd.h>

#include <climits>
#include <fstream>

namespace novra {
namespace {

std::optional<std::string> readProcessLink(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The state letter of "<folder>/stat" (the field after the parenthesised name); 0 when unreadable.
char processState(const std::string& folder) {
    std::ifstream stat(folder + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return 0;
    return line[close + 2];
}

class SystemPinnedProcess : public PinnedProcess {
public:
    SystemPinnedProcess(std::string folder, UniqueFd pidfd)
        : folder_(std::move(folder)), pidfd_(std::move(pidfd)) {}

    std::optional<PinnedProcessFacts> facts() const override {
        auto executable = readProcessLink(folder_ + "/exe");
        const char state = processState(folder_);
        // Checked last: what was read above belonged to the pinned process only if it still runs.
        if (!executable || state == 'Z' || state == 'X' || processHasEnded(pidfd_.get())) return std::nullopt;
        return PinnedProcessFacts{std::move(*executable)};
    }

    SignalOutcome send(int signal) override { return sendSignal(pidfd_.get(), signal); }

private:
    std::string folder_;
    UniqueFd pidfd_;
};

}  // namespace

pid_t SystemProcessTable::ownPid() const { return ::getpid(); }

std::unique_ptr<PinnedProcess> SystemProcessTable::pin(pid_t pid) const {
    UniqueFd pidfd = openPidfd(pid);
    if (!pidfd.valid()) return nullptr;
    return std::make_unique<SystemPinnedProcess>(procRoot_ + "/" + std::to_string(pid), std::move(pidfd));
}

}  // namespace novra
