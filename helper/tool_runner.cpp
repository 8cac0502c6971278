/*
 * Starts an allow-listed executable as a child, waits for it through a pidfd and turns its end
 * into an answer. A tool that overruns its deadline gets SIGTERM and the caller its answer at
 * once, while a stopper thread waits out the grace, kills if needed and reaps. The list of
 * stoppers is shared under mutex_. An eventfd wakes them when the runner is destroyed, and the
 * destructor joins them.
 */
#include "helper/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/process/process_handle.h"
#include "shared/privileged/privileged_messages.h"

namespace novra {
namespace {

// The whole environment of a tool: nothing of the daemon's or of the client's reaches it.
const char* const kToolEnvironment[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8",
                                        "LC_ALL=C.UTF-8", nullptr};

// Waits up to `timeout` for the process behind `pidfd` to end; true when it has.
bool waitForExit(int pidfd, int shutdownFd, std::chrono::milliseconds timeout) {
    // Fixed once, so interrupted or shortened polls do not lengthen the total wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Rounded up: with 0.4 ms left, rounding down would give 0 and end the wait early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entries[2] = {{pidfd, POLLIN, 0}, {shutdownFd, POLLIN, 0}};
        // A negative shutdownFd, as run() passes, leaves the second entry out.
        const int count = shutdownFd >= 0 ? 2 : 1;
        // The cap keeps the value within poll's int; the loop covers the rest, so 150 s is waited
        // as 60, 60 and 30.
        const int ready = ::poll(entries, count, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) {
            // Checked before the shutdown, so a tool that has ended counts as ended even when both
            // are ready.
            if (entries[0].revents != 0) return true;
            if (count == 2 && entries[1].revents != 0) return false;
        }
    }
}

// Collects the child so that it does not stay a zombie. The status is dropped, because the answer
// does not depend on it by then.
void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the tool; returns its pid, or the errno of the failed start.
int spawnTool(const ToolCommand& command, pid_t& pid) {
    // The pointers borrow the command's strings, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.executable.c_str()));
    for (const auto& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors the daemon opened without close-on-exec (systemd's listening socket) stay behind too.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Gives the tool a fixed working directory, whatever the daemon's own is.
    posix_spawn_file_actions_addchdir_np(&actions, "/");

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals pass through exec. Without this reset a tool could start with
    // SIGTERM blocked and would not react to the polite stop.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Takes the path as given, with no search through PATH, so what starts is the path that was
    // checked.
    const int error = ::posix_spawn(&pid, command.executable.c_str(), &actions, &attributes, argv.data(),
                                    const_cast<char* const*>(kToolEnvironment));
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

// Held by pointer, so its address stays the same while the list grows: the thread sets `finished`
// through it as its last act.
struct ToolRunner::Stopping {
    std::thread thread;
    std::atomic<bool> finished{false};
};

ToolRunner::ToolRunner(std::set<std::string> allowedExecutables, Limits limits, ThreadStarter startThread)
    : allowedExecutables_(std::move(allowedExecutables)),
      limits_(limits),
      startThread_(std::move(startThread)),
      shutdown_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// No stopper reads the eventfd, so it stays readable and a single write wakes them all. The join
// must come before the members go, as the threads still use that descriptor and their list
// entries.
ToolRunner::~ToolRunner() {
    if (shutdown_.valid()) {
        const std::uint64_t one = 1;
        (void)!::write(shutdown_.get(), &one, sizeof one);
    }
    waitForStoppedTools();
}

// An exact string match: another spelling of an allowed path, such as one with "..", is refused.
bool ToolRunner::isAllowedExecutable(const std::string& path) const {
    return allowedExecutables_.contains(path);
}

// The allow-list comes first, so a refused path is not even looked up on disk. The success message
// is returned only for a normal exit with 0.
MaintenanceResult ToolRunner::run(const ToolCommand& command, std::optional<std::string> successMessage) {
    if (!isAllowedExecutable(command.executable)) {
        return {false, std::string(privileged_messages::kExecutableNotAllowed)};
    }
    struct stat info {};
    if (::stat(command.executable.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return {false, privileged_messages::toolNotFound(command.executable)};
    }

    pid_t pid = -1;
    if (const int error = spawnTool(command, pid); error != 0) {
        return {false, privileged_messages::cannotRun(std::strerror(error))};
    }
    // The child is ours and not reaped yet, so its pid cannot name another process here.
    UniqueFd pidfd = openPidfd(pid);
    if (!pidfd.valid()) {
        // Without a descriptor there is no deadline to wait with: end the tool rather than wait forever.
        ::kill(pid, SIGKILL);
        reap(pid);
        return {false, privileged_messages::cannotRun(std::strerror(errno))};
    }

    // No shutdown descriptor here: a tool within its deadline is waited for even while the runner
    // is wanted gone.
    if (!waitForExit(pidfd.get(), -1, limits_.deadline)) {
        sendSignal(pidfd.get(), SIGTERM);
        // Hands over the duty to reap along with the pidfd; from here on this call must not wait
        // for the pid.
        stopLater(pid, std::move(pidfd));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.deadline).count();
        return {false, privileged_messages::timedOut(seconds)};
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {false, privileged_messages::exitedWithStatus(-1)};
    }
    // Exit status 3 gives 3 and a death by SIGKILL gives 9, so the number alone does not tell the
    // two kinds apart.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    if (WIFEXITED(status) && code == 0) return {true, std::move(successMessage)};
    return {false, privileged_messages::exitedWithStatus(code)};
}

void ToolRunner::stopLater(pid_t pid, UniqueFd pidfd) {
    std::lock_guard lock(mutex_);
    // Drops stoppers that have ended, so the list does not keep growing with each timeout.
    collectFinishedStoppers();
    try {
        auto stopping = std::make_unique<Stopping>();
        Stopping* self = stopping.get();
        const int shutdownFd = shutdown_.get();
        const int fd = pidfd.get();
        const auto grace = limits_.terminationGrace;
        // Makes room before the thread starts, so push_back cannot throw afterwards and destroy a
        // thread that is still joinable.
        stopping_.reserve(stopping_.size() + 1);
        stopping->thread = startThread(startThread_, [self, pid, fd, shutdownFd, grace] {
            const UniqueFd pidfd(fd);
            // A shutdown also returns false, so the tool is then killed without the rest of its
            // grace.
            if (!waitForExit(pidfd.get(), shutdownFd, grace)) sendSignal(pidfd.get(), SIGKILL);
            reap(pid);
            self->finished = true;
        });
        (void)pidfd.release();  // the thread owns it now
        stopping_.push_back(std::move(stopping));
    } catch (const std::exception&) {
        // No thread (or no memory) to wait out the grace with: end the tool now rather than leave it.
        sendSignal(pidfd.get(), SIGKILL);
        reap(pid);
    }
}

// The caller must hold mutex_. A set flag means the thread has nothing left to do, so the join is
// short.
void ToolRunner::collectFinishedStoppers() {
    std::erase_if(stopping_, [](const std::unique_ptr<Stopping>& stopping) {
        if (!stopping->finished) return false;
        stopping->thread.join();
        return true;
    });
}

void ToolRunner::waitForStoppedTools() {
    std::vector<std::unique_ptr<Stopping>> stopping;
    {
        // Takes the list out under the lock and joins without it, so waiting for a tool does not
        // block others who need the mutex.
        std::lock_guard lock(mutex_);
        stopping.swap(stopping_);
    }
    for (auto& entry : stopping) entry->thread.join();
}

}  // namespace novra
