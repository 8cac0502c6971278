#pragma once
// Fakes of the monitoring tests: a process table whose processes record the signals they were sent.

#include <signal.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process_table.h"

namespace novra::test {

// Processes by pid; each records the signals it was sent.
class FakeProcessTable : public ProcessTable {
public:
    struct Process {
        std::string executablePath = {};
        bool ended = false;  // a zombie or a process that ended after it was pinned
        SignalOutcome answer = SignalOutcome::sent;
        uid_t uid = kUser;
        std::uint64_t startTicks = 0;
    };
    // The user running the program under test.
    static constexpr uid_t kUser = 1000;

    pid_t ownPid() const override { return ownPid_; }
    uid_t ownUid() const override { return kUser; }
    std::unique_ptr<PinnedProcess> pin(pid_t pid) const override {
        auto found = processes_.find(pid);
        if (found == processes_.end()) return nullptr;
        return std::make_unique<Pinned>(const_cast<FakeProcessTable&>(*this), pid);
    }

    void add(pid_t pid, Process process) { processes_[pid] = std::move(process); }
    void remove(pid_t pid) { processes_.erase(pid); }
    void setOwnPid(pid_t pid) { ownPid_ = pid; }
    // Every signal sent, as (pid, signal).
    const std::vector<std::pair<pid_t, int>>& sentSignals() const { return signals_; }

private:
    class Pinned : public PinnedProcess {
    public:
        Pinned(FakeProcessTable& table, pid_t pid) : table_(table), pid_(pid) {}
        std::optional<PinnedProcessFacts> facts() const override {
            auto found = table_.processes_.find(pid_);
            if (found == table_.processes_.end() || found->second.ended) return std::nullopt;
            return PinnedProcessFacts{found->second.executablePath, found->second.uid,
                                      found->second.startTicks};
        }
        SignalOutcome send(int signal) override {
            auto found = table_.processes_.find(pid_);
            if (found == table_.processes_.end() || found->second.ended) return SignalOutcome::gone;
            if (found->second.answer == SignalOutcome::sent) table_.signals_.emplace_back(pid_, signal);
            return found->second.answer;
        }

    private:
        FakeProcessTable& table_;
        pid_t pid_;
    };

    pid_t ownPid_ = 1;
    std::map<pid_t, Process> processes_;
    std::vector<std::pair<pid_t, int>> signals_;
};

}  // namespace novra::test
