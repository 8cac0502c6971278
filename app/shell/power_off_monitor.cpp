/*
 * Turns termination signals and logind's D-Bus signal into Qt signals. A termination signal runs a
 * handler that only writes a byte to a pipe; the socket notifier then wakes the event loop, and
 * `readSignalPipe` drains the pipe and emits. The pipe ends, the saved dispositions and the claim
 * flag are process-wide, since a signal handler is given no object, so one monitor at a time holds
 * them.
 */
#include "app/shell/power_off_monitor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>

namespace novra {

namespace {

// The write end is all a signal handler may touch.
std::atomic<int> signalPipeWrite{-1};
int signalPipeRead = -1;
std::atomic<bool> signalsTaken{false};
struct sigaction previousTerm {
}, previousInt{};

void onTerminationSignal(int) {
    // The interrupted code may be about to read errno, which `write` can change.
    const int saved = errno;
    const char byte = 1;
    const int fd = signalPipeWrite.load();
    if (fd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

PowerOffMonitor::PowerOffMonitor(QObject* parent) : QObject(parent) {}

PowerOffMonitor::~PowerOffMonitor() {
    // A monitor that never took the signals must leave another monitor's handlers and pipe alone.
    if (!catching_) return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // Comes after the old dispositions are back, so a new signal no longer reaches the handler
    // while the pipe is being closed.
    const int write = signalPipeWrite.exchange(-1);
    ::close(write);
    ::close(signalPipeRead);
    signalPipeRead = -1;
    signalsTaken = false;
}

bool PowerOffMonitor::watchLogind(QDBusConnection bus) {
    if (!bus.isConnected()) return false;
    return bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                       "PrepareForShutdown", this, SLOT(prepareForShutdown(bool)));
}

void PowerOffMonitor::prepareForShutdown(bool starting) {
    // false means a shutdown was called off; the flag it set stays, as nothing is lost by quitting.
    if (starting) emit poweringOff();
}

bool PowerOffMonitor::catchTerminationSignals() {
    if (signalsTaken.exchange(true)) return false;
    std::array<int, 2> fds{};
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining loop
    // ends once the pipe is empty.
    if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        signalsTaken = false;
        return false;
    }
    signalPipeRead = fds[0];
    // Set before the handler is installed, so even the first signal finds the pipe.
    signalPipeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    catching_ = true;
    auto* notifier = new QSocketNotifier(signalPipeRead, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &PowerOffMonitor::readSignalPipe);
    return true;
}

void PowerOffMonitor::readSignalPipe() {
    char bytes[64];
    // Signals that pile up before this runs give one request, however many bytes are waiting.
    bool any = false;
    while (::read(signalPipeRead, bytes, sizeof bytes) > 0) any = true;
    if (any) emit terminationRequested();
}

}  // namespace novra
