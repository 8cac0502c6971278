/*
 * Checks an application id, builds the fixed uninstall arguments around it and runs them as a
 * child process, whose failed start, failed wait or bad ending each becomes an English reason.
 */
#include "app/core/apps/flatpak_uninstall.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/core/apps/desktop_applications.h"

extern char** environ;

namespace novra {

std::vector<std::string> userFlatpakUninstallArguments(std::string_view id) {
    if (!isFlatpakApplicationId(id)) return {};
    return {"flatpak", "uninstall", "--user", "--noninteractive", "--assumeyes", std::string(id)};
}

std::optional<std::string> uninstallUserFlatpak(std::string_view id) {
    std::vector<std::string> arguments = userFlatpakUninstallArguments(id);
    if (arguments.empty()) return "not a Flatpak application id";
    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so `arguments` must stay alive and unchanged
    // until the spawn has returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno, so the message is made from
    // `spawned`.
    if (spawned != 0) return std::string("flatpak could not be started: ") + std::strerror(spawned);

    int status = 0;
    // A signal handled during the wait makes waitpid fail with EINTR while the child may still
    // run, so that error alone retries.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::string("flatpak could not be waited for: ") + std::strerror(errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (WIFEXITED(status)) return "flatpak exited with status " + std::to_string(WEXITSTATUS(status));
    return "flatpak ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace novra
