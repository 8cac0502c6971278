#include "app/features/monitoring/model/process_terminator.h"

#include <signal.h>

#include "app/core/safety/app_protection_policy.h"
#include "app/core/text/lowercase.h"
#include "app/features/monitoring/model/open_applications.h"
#include "platform/process/running_applications.h"
#include "platform/text/ascii_lowercase.h"

namespace novra {
namespace {

struct RunningIdentity {
    std::optional<std::string> bundleID;
    std::string name;
    bool isRegular = true;
};

// What the pinned process runs; none when it has ended or runs from no bundle.
std::optional<RunningIdentity> identityOf(const PinnedProcess& process) {
    const auto facts = process.facts();
    if (!facts) return std::nullopt;
    const auto bundle = bundlePathOfExecutable(facts->executablePath);
    if (!bundle) return std::nullopt;
    RunningBundleDescription description = describeRunningBundle(*bundle);
    return RunningIdentity{std::move(description.bundleID), std::move(description.name),
                           description.isRegular};
}

bool isExpected(const RunningIdentity& running, const std::optional<std::string>& expectedBundleID,
                const std::string& expectedName) {
    if (expectedBundleID && !expectedBundleID->empty())
        return running.bundleID && asciiLowercased(*running.bundleID) == asciiLowercased(*expectedBundleID);
    return !running.name.empty() && unicodeLowercased(running.name) == unicodeLowercased(expectedName);
}

}  // namespace

ProcessTerminator::ProcessTerminator(std::optional<std::string> ownBundleID,
                                     std::shared_ptr<const ProcessTable> processes)
    : ownBundleID_(std::move(ownBundleID)), processes_(std::move(processes)) {}

QuitVerdict ProcessTerminator::classify(const std::optional<std::string>& bundleID, bool isRegular) const {
    if (!isRegular) return QuitVerdict::notRegularApp;
    if (!bundleID || bundleID->empty()) return QuitVerdict::allowed;
    if (ownBundleID_ && asciiLowercased(*ownBundleID_) == asciiLowercased(*bundleID))
        return QuitVerdict::ownApp;
    if (AppProtectionPolicy::isProtectedApp(*bundleID)) return QuitVerdict::protectedApp;
    if (AppProtectionPolicy::isSecurityAgent(*bundleID)) return QuitVerdict::securityAgent;
    return QuitVerdict::allowed;
}

QuitResult ProcessTerminator::terminate(pid_t pid, const std::optional<std::string>& expectedBundleID,
                                        const std::string& expectedName, bool force) const {
    if (pid == processes_->ownPid()) return QuitResult::blocked(QuitVerdict::ownApp);
    const std::unique_ptr<PinnedProcess> process = processes_->pin(pid);
    if (!process) return {QuitResult::Kind::notRunning};
    const auto running = identityOf(*process);
    if (!running || !isExpected(*running, expectedBundleID, expectedName))
        return {QuitResult::Kind::notRunning};
    const QuitVerdict verdict = classify(running->bundleID, running->isRegular);
    if (verdict != QuitVerdict::allowed) return QuitResult::blocked(verdict);
    switch (process->send(force ? SIGKILL : SIGTERM)) {
        case SignalOutcome::sent:
            return {force ? QuitResult::Kind::forceQuitRequested : QuitResult::Kind::quitRequested};
        case SignalOutcome::gone:
            return {QuitResult::Kind::notRunning};
        case SignalOutcome::refused:
            break;
    }
    return {QuitResult::Kind::failed};
}

bool ProcessTerminator::isStillRunning(pid_t pid, const std::optional<std::string>& expectedBundleID,
                                       const std::string& expectedName) const {
    const std::unique_ptr<PinnedProcess> process = processes_->pin(pid);
    if (!process) return false;
    const auto running = identityOf(*process);
    return running && isExpected(*running, expectedBundleID, expectedName);
}

bool ProcessTerminator::isRunning(pid_t pid) const {
    const std::unique_ptr<PinnedProcess> process = processes_->pin(pid);
    return process && process->facts().has_value();
}

}  // namespace novra
