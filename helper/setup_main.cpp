// novra-privileged-setup: registers the helper daemon for the user who ran it through pkexec. Takes no
// arguments; exits 0 when every step succeeded, else 1.

#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "helper/privileged_setup.h"
#include "shared/privileged/privileged_service_info.h"

namespace {

// Replaces the inherited environment for every command, so nothing the caller had set reaches the
// tools.
const char* const kEnvironment[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C.UTF-8", nullptr};

// Waits for the command to end; true only for a normal exit with 0, so a failed start or a death
// by signal is false. The command must not be empty, since its first element is the path to start.
bool runCommand(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), const_cast<char* const*>(kEnvironment)) !=
        0) {
        return false;
    }
    int status = 0;
    // A signal may interrupt the wait while the child still runs, so only other errors give up.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    if (::geteuid() != 0) {
        std::fputs("novra-privileged-setup: run it through pkexec\n", stderr);
        return EXIT_FAILURE;
    }
    const auto user = novra::invokingUserName(std::getenv("PKEXEC_UID"));
    if (!user) {
        std::fputs("novra-privileged-setup: no invoking user\n", stderr);
        return EXIT_FAILURE;
    }
    const std::string group(novra::PrivilegedServiceInfo::kSocketGroup);
    // Looked up before any command runs, as it decides the list: two commands when the group
    // exists, three when it does not.
    const bool groupExists = ::getgrnam(group.c_str()) != nullptr;
    for (const auto& command : novra::setupCommands(*user, groupExists)) {
        // Later steps build on earlier ones, so the first failure ends the run; steps already done
        // are not undone.
        if (!runCommand(command)) {
            std::fprintf(stderr, "novra-privileged-setup: %s failed\n", command.front().c_str());
            return EXIT_FAILURE;
        }
    }
    return EXIT_SUCCESS;
}
