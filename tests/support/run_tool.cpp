/*
 * Starts a program with posix_spawn, joins its standard input and output to two pipes, and
 * collects what it prints and its exit code. The order matters: the input is written, its pipe is
 * closed so the child sees end of file, the output is read to its end, and only then is the child
 * reaped.
 */
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace novra::test {

ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& input, ErrorStream errors) {
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the dup2 copies on
    // descriptors 0 to 2 survive because dup2 clears that flag.
    if (::pipe2(in, O_CLOEXEC) != 0) return {};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (errors == ErrorStream::discarded) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    }
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), vars.data());
    // The child has its own copies by now. Were out[1] left open here, the read loop below would
    // never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ToolRun run;
    if (spawned == 0) {
        (void)!::write(in[1], input.data(), input.size());
        ::close(in[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that calls exit(3) gives 3; one killed by a signal gives -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::close(in[1]);
    }
    ::close(out[0]);
    return run;
}

}  // namespace novra::test
