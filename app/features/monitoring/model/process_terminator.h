#pragma once
// The one place that decides whether a running application may be quit from the Monitor screen or the
// tray panel, and that sends it the quit (SIGTERM) or force quit (SIGKILL). It never quits this program,
// system applications or security and device-management agents, and signals only processes of the user
// running Novra (also when Novra runs as root).
//
// A process is pinned before anything is read about it, and must still be the one listed (its start
// time), so a pid reused between the listing and the signal is never hit. A SIGTERM cannot make an
// application offer to save its work the way a desktop's own quit request can; the application decides
// what it does with it.

#include <sys/types.h>

#include <cstdint>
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
    // `ownApplicationId`: this program's identifier among the desktop's applications, if any.
    // `processes` outlives the terminator.
    ProcessTerminator(std::optional<std::string> ownApplicationId,
                      std::shared_ptr<const ProcessTable> processes);

    // First match: not regular → notRegularApp; no or empty identifier → allowed; this program's
    // identifier (ASCII case ignored) → ownApp; a protected system application → protectedApp; a
    // security agent, or an identifier below one → securityAgent; otherwise allowed.
    QuitVerdict classify(const std::optional<std::string>& applicationId, bool isRegular) const;

    // Quits (force: kills) the application of identifier `applicationId` whose first process is `pid`,
    // started at `startTicks`, when that process still runs and belongs to the user running Novra. Sends
    // at most one signal.
    QuitResult terminate(pid_t pid, std::uint64_t startTicks, const std::string& applicationId,
                         bool force) const;

    // Whether `pid` is still the process started at `startTicks`, of the user running Novra.
    bool isStillRunning(pid_t pid, std::uint64_t startTicks) const;

    // Whether any process runs with `pid` (a zombie does not count).
    bool isRunning(pid_t pid) const;

    const std::optional<std::string>& ownApplicationId() const { return ownApplicationId_; }

private:
    // The pinned process when it is still the one listed and this user's.
    std::unique_ptr<PinnedProcess> pinListed(pid_t pid, std::uint64_t startTicks) const;

    std::optional<std::string> ownApplicationId_;
    std::shared_ptr<const ProcessTable> processes_;
};

}  // namespace novra
