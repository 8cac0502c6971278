#pragma once
// The one place that decides whether a running application may be quit from the Monitor screen or the
// tray panel, and that sends it the quit (SIGTERM) or force quit (SIGKILL). It never quits this program,
// system applications or security and device-management agents, and acts only on regular applications.
//
// A process is pinned before anything is read about it, so a pid reused between the check and the
// signal is never hit. A SIGTERM cannot make an application offer to save its work the way a desktop's
// own quit request can; the application decides what it does with it.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/process/process_table.h"

namespace novra {

enum class QuitVerdict { ownApp, protectedApp, securityAgent, notRegularApp, allowed };

struct QuitResult {
    enum class Kind { blocked, quitRequested, forceQuitRequested, failed, notRunning };
    Kind kind = Kind::notRunning;
    QuitVerdict verdict = QuitVerdict::allowed;  // why it was blocked; allowed for the other kinds

    static QuitResult blocked(QuitVerdict verdict) { return {Kind::blocked, verdict}; }
    friend bool operator==(const QuitResult&, const QuitResult&) = default;
};

class ProcessTerminator {
public:
    // `ownBundleID`: the bundle this program runs from, if any. `processes` outlives the terminator.
    ProcessTerminator(std::optional<std::string> ownBundleID, std::shared_ptr<const ProcessTable> processes);

    // First match: not regular → notRegularApp; no or empty identifier → allowed; this program's
    // identifier (ASCII case ignored) → ownApp; a protected system application → protectedApp; a
    // security agent, or an identifier below one → securityAgent; otherwise allowed.
    QuitVerdict classify(const std::optional<std::string>& bundleID, bool isRegular) const;

    // Quits (force: kills) the application at `pid` when it is still the one the user saw: the
    // executable's bundle must declare `expectedBundleID` (case ignored) or, without one, be named
    // `expectedName` (case ignored). Sends at most one signal.
    QuitResult terminate(pid_t pid, const std::optional<std::string>& expectedBundleID,
                         const std::string& expectedName, bool force) const;

    // Whether `pid` still runs the application described (the same identity check as `terminate`).
    bool isStillRunning(pid_t pid, const std::optional<std::string>& expectedBundleID,
                        const std::string& expectedName) const;

    // Whether any process runs with `pid` (a zombie does not count).
    bool isRunning(pid_t pid) const;

    const std::optional<std::string>& ownBundleID() const { return ownBundleID_; }

private:
    std::optional<std::string> ownBundleID_;
    std::shared_ptr<const ProcessTable> processes_;
};

}  // namespace novra
