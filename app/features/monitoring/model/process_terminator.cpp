/*
 * Quitting runs through three gates: the pid must not be this process, the pinned process must
 * match the listed start time and the user, and the identifier must be allowed. Only then does one
 * signal go out through the pinned handle. The object changes none of its own state, so each call
 * judges the process table afresh.
 */
#include "app/features/monitoring/model/process_terminator.h"

#include <signal.h>

#include "app/core/safety/app_protection_policy.h"
#include "platform/text/ascii_lowercase.h"

namespace novra {

ProcessTerminator::ProcessTerminator(std::optional<std::string> ownApplicationId,
                                     std::shared_ptr<const ProcessTable> processes)
    : ownApplicationId_(std::move(ownApplicationId)), processes_(std::move(processes)) {}

QuitVerdict ProcessTerminator::classify(const std::optional<std::string>& applicationId,
                                        bool isRegular) const {
    if (!isRegular) return QuitVerdict::notRegularApp;
    // terminate() takes a plain string, so an application without an identifier reaches this as an
    // empty one.
    if (!applicationId || applicationId->empty()) return QuitVerdict::allowed;
    if (ownApplicationId_ && asciiLowercased(*ownApplicationId_) == asciiLowercased(*applicationId))
        return QuitVerdict::ownApp;
    if (AppProtectionPolicy::isProtectedApp(*applicationId)) return QuitVerdict::protectedApp;
    if (AppProtectionPolicy::isSecurityAgent(*applicationId)) return QuitVerdict::securityAgent;
    return QuitVerdict::allowed;
}

std::unique_ptr<PinnedProcess> ProcessTerminator::pinListed(pid_t pid, std::uint64_t startTicks) const {
    std::unique_ptr<PinnedProcess> process = processes_->pin(pid);
    if (!process) return nullptr;
    // Facts can be missing although the pin succeeded, as for a process that has already ended.
    const auto facts = process->facts();
    // Another user's process is never this user's application, whoever runs Novra.
    if (!facts || facts->uid != processes_->ownUid() || facts->startTicks != startTicks) return nullptr;
    return process;
}

QuitResult ProcessTerminator::terminate(pid_t pid, std::uint64_t startTicks, const std::string& applicationId,
                                        bool force) const {
    // Tested by pid before the identifier is looked at, so a wrong identifier cannot make the
    // program signal itself.
    if (pid == processes_->ownPid()) return QuitResult::blocked(QuitVerdict::ownApp);
    const std::unique_ptr<PinnedProcess> process = pinListed(pid, startTicks);
    if (!process) return {QuitResult::Kind::notRunning};
    // The caller vouches for a regular application here, so notRegularApp cannot come out of this
    // call.
    const QuitVerdict verdict = classify(applicationId, true);
    if (verdict != QuitVerdict::allowed) return QuitResult::blocked(verdict);
    switch (process->send(force ? SIGKILL : SIGTERM)) {
        case SignalOutcome::sent:
            return {force ? QuitResult::Kind::forceQuitRequested : QuitResult::Kind::quitRequested};
        case SignalOutcome::gone:
            return {QuitResult::Kind::notRunning};
        // A refused signal leaves the switch and is reported as failed, unlike a process that has
        // gone.
        case SignalOutcome::refused:
            break;
    }
    return {QuitResult::Kind::failed};
}

bool ProcessTerminator::isStillRunning(pid_t pid, std::uint64_t startTicks) const {
    return pinListed(pid, startTicks) != nullptr;
}

bool ProcessTerminator::isRunning(pid_t pid) const {
    const std::unique_ptr<PinnedProcess> process = processes_->pin(pid);
    // Neither owner nor start time is compared, so a reused pid counts as running here, unlike in
    // isStillRunning().
    return process && process->facts().has_value();
}

}  // namespace novra
