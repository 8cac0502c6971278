/*
 * Runs a Python script as a child process that listens on the accessibility bus and reads each
 * element it is told about. The script prints one line after registering its listeners, and
 * start() blocks on a pipe until that line arrives, so success means the registration is behind
 * it. The destructor ends the child.
 */
#include "bench/accessibility_client.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace novra {

namespace {

// What the client runs.
constexpr const char* kAccessibilityClient = R"(
import signal, sys, pyatspi
def read(element):
    try:
        return (element.name, element.getRoleName(), element.description, element.childCount,
                element.getState().getStates())
    except Exception:
        return None
def heard(event):
    read(event.source)
    if isinstance(event.any_data, pyatspi.Accessible):
        read(event.any_data)
pyatspi.Registry.registerEventListener(
    heard, "object:state-changed", "object:children-changed", "object:property-change",
    "object:text-changed", "object:text-caret-moved", "object:selection-changed",
    "object:active-descendant-changed", "object:visible-data-changed", "window:", "focus:")
signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
print("listening", flush=True)
pyatspi.Registry.start()
)";

}  // namespace

bool AccessibilityClient::start() {
    int channel[2];
    // Both pipe ends close on exec; the duplicate made below on standard output does not, so that
    // is the one end the client keeps.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || ::pipe2(channel, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    std::string program = "/usr/bin/python3", flag = "-c", script = kAccessibilityClient;
    char* argv[] = {program.data(), flag.data(), script.data(), nullptr};
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    // Its first line, read whole: the pipe closes only once the client has written all of it.
    std::string said;
    char letter = 0;
    // The parent's write end is closed by now, so a client that exits early ends the read instead
    // of blocking it. The limit of 64 bounds an unexpected line.
    while (!failed && said.size() < 64 && ::read(channel[0], &letter, 1) == 1 && letter != '\n')
        said += letter;
    ::close(channel[0]);
    // posix_spawn leaves the pid unspecified on failure, and the destructor signals any positive
    // one.
    if (failed) pid_ = -1;
    // On a different first line the pid is kept, so the destructor still stops that client.
    return said == "listening";
}

// The variable must be set before QApplication is constructed, in this same process.
bool AccessibilityClient::startForTheApplication() {
    if (!start()) {
        std::fprintf(stderr,
                     "novra-bench: the accessibility client did not start (a session bus and "
                     "/usr/bin/python3 with pyatspi are needed)\n");
        return false;
    }
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    return true;
}

AccessibilityClient::~AccessibilityClient() {
    // The script answers SIGTERM by leaving its event loop; waiting afterwards reaps the child.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace novra
