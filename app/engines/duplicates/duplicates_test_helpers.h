#pragma once
// Fixture helpers shared by the duplicate finder's tests: generated contents and the system's own digest.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace novra::duplicates_test {

inline constexpr std::size_t kMiB = 1024 * 1024;

inline std::string bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>(generator() & 0xFF);
    return text;
}

// `original` with the byte at `offset` changed.
inline std::string differingAt(std::string original, std::size_t offset) {
    original[offset] = static_cast<char>(original[offset] ^ 0x5A);
    return original;
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

// The digest the system's own tool prints, run with a fixed argument list and no shell.
inline std::string sha256sumOf(const std::string& path) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string program = "sha256sum", endOfOptions = "--", argument = path;
    char* argv[] = {program.data(), endOfOptions.data(), argument.data(), nullptr};
    char* noEnvironment[] = {nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/usr/bin/sha256sum", &actions, nullptr, argv, noEnvironment);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (spawned != 0) return "spawn failed";
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "sha256sum failed";
    return out.substr(0, 64);
}

}  // namespace novra::duplicates_test
