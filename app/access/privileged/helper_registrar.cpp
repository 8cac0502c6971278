/*
 * Registers the privileged helper by running its setup step through pkexec and waiting for it to
 * finish, so the calling thread blocks while the user is being asked. Success is an empty result;
 * failures to start or wait carry the domain "posix" with an errno, and failures of the run itself
 * carry "pkexec" with the exit code.
 */
#include "app/access/privileged/helper_registrar.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/core/language/localized.h"
#include "platform/env/resource_paths.h"
#include "shared/privileged/privileged_service_info.h"

extern char** environ;

namespace novra {

PkexecHelperRegistrar::PkexecHelperRegistrar(std::string setupStep) : setupStep_(std::move(setupStep)) {}

PkexecHelperRegistrar::PkexecHelperRegistrar()
    : PkexecHelperRegistrar(installPrefix() + "/" + std::string(PrivilegedServiceInfo::kHelperFolder) + "/" +
                            std::string(PrivilegedServiceInfo::kSetupExecutableName)) {}

std::optional<RegistrationFailure> PkexecHelperRegistrar::registerHelper() {
    std::string pkexec = "/usr/bin/pkexec";
    // The entries point into the two strings, which must stay alive and unchanged until the spawn;
    // the null ends the list.
    std::vector<char*> argv = {pkexec.data(), setupStep_.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // pkexec needs the session's environment (display, bus) to find the authentication agent.
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly and does not report it through errno.
    if (error != 0) return RegistrationFailure{"posix", error, std::strerror(error)};

    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR only means waiting
    // again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return RegistrationFailure{"posix", errno, std::strerror(errno)};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    // A child ended by a signal has no exit code and is reported as -1.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // pkexec exits with 126 when the user dismisses the authentication dialog.
    if (code == 126) return RegistrationFailure{"pkexec", code, localized("The request was dismissed.")};
    return RegistrationFailure{"pkexec", code, localized("The setup step did not complete.")};
}

}  // namespace novra
