#include "app/core/apps/running_application_ids.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "app/core/apps/desktop_applications.h"

namespace novra {

namespace {

KnownApplication known(const DesktopApplication& application) {
    return {application.identifier, application.name, application.icon};
}

// The lookup over one reading of the index.
class IndexLookup : public ApplicationLookup {
public:
    explicit IndexLookup(DesktopApplicationIndex index) : index_(std::move(index)) {}
    std::optional<KnownApplication> withIdentifier(std::string_view id) const override {
        const DesktopApplication* application = index_.byIdentifier(id);
        if (!application) return std::nullopt;
        return known(*application);
    }
    std::optional<KnownApplication> runningProgram(std::string_view executablePath) const override {
        // Most processes run the same few programs, and a lookup may resolve links: each path is looked
        // up once for the life of the reading.
        std::lock_guard lock(mutex_);
        const auto cached = programs_.find(std::string(executablePath));
        if (cached != programs_.end()) return cached->second;
        const DesktopApplication* application = index_.byProgram(executablePath);
        std::optional<KnownApplication> found =
            application ? std::optional(known(*application)) : std::nullopt;
        programs_.emplace(std::string(executablePath), found);
        return found;
    }

private:
    DesktopApplicationIndex index_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, std::optional<KnownApplication>> programs_;
};

struct Match {
    KnownApplication application;
    std::string instance;  // processes with the same application and instance are one row
};

// The application a process runs as, and its instance, when its unit or sandbox names one.
std::optional<Match> launchedMatch(const UserProcess& process, const ApplicationLookup& applications) {
    if (!process.flatpakApplication.empty()) {
        if (auto application = applications.withIdentifier(process.flatpakApplication))
            return Match{std::move(*application), "sandbox " + process.flatpakInstance + " " + process.unit};
    }
    if (!process.unit.empty()) {
        for (const std::string& id : applicationIdsOfUnit(process.unit)) {
            if (auto application = applications.withIdentifier(id))
                return Match{std::move(*application), "unit " + process.unit};
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<RunningApplicationInstance> runningApplicationInstances(const std::vector<UserProcess>& processes,
                                                                    const ApplicationLookup& applications) {
    std::vector<std::optional<Match>> matches(processes.size());
    std::unordered_map<pid_t, std::size_t> byPid;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        byPid.emplace(processes[i].pid, i);
        matches[i] = launchedMatch(processes[i], applications);
    }
    // By program: a process in no application's unit or sandbox whose executable an entry names.
    std::vector<bool> byProgram(processes.size(), false);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (matches[i]) continue;
        if (auto application = applications.runningProgram(processes[i].executable)) {
            matches[i] = Match{std::move(*application), {}};
            byProgram[i] = true;
        }
    }
    // Such a process started by another of the same application is part of that one's instance.
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (!byProgram[i]) continue;
        std::size_t top = i;
        for (std::size_t steps = 0; steps < processes.size(); ++steps) {
            const auto parent = byPid.find(processes[top].parent);
            if (parent == byPid.end() || parent->second == top || !byProgram[parent->second] ||
                matches[parent->second]->application.id != matches[i]->application.id)
                break;
            top = parent->second;
        }
        matches[i]->instance = "process " + std::to_string(processes[top].pid);
    }

    // The first process of each instance: the oldest, then the lowest pid.
    std::map<std::pair<std::string, std::string>, RunningApplicationInstance> instances;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (!matches[i]) continue;
        const UserProcess& process = processes[i];
        auto key = std::make_pair(matches[i]->application.id, matches[i]->instance);
        auto [place, added] = instances.try_emplace(
            std::move(key),
            RunningApplicationInstance{matches[i]->application, process.pid, process.startTicks});
        RunningApplicationInstance& instance = place->second;
        if (!added && (process.startTicks < instance.startTicks ||
                       (process.startTicks == instance.startTicks && process.pid < instance.pid))) {
            instance.pid = process.pid;
            instance.startTicks = process.startTicks;
        }
    }
    std::vector<RunningApplicationInstance> rows;
    rows.reserve(instances.size());
    for (auto& [key, instance] : instances) rows.push_back(std::move(instance));
    std::sort(rows.begin(), rows.end(),
              [](const RunningApplicationInstance& a, const RunningApplicationInstance& b) {
                  return a.pid < b.pid;
              });
    return rows;
}

std::shared_ptr<const ApplicationLookup> desktopApplicationLookup(const DesktopRoots& roots) {
    return std::make_shared<IndexLookup>(DesktopApplicationIndex(roots));
}

std::shared_ptr<const ApplicationLookup> desktopApplicationLookup() {
    // Names, icons and programs are all a running application needs: the package database, which tells
    // who installed an application and is the costly part of a reading, is left out.
    DesktopRoots roots = DesktopRoots::fromEnvironment();
    roots.dpkgInfo.clear();
    roots.dpkgStatus.clear();
    return desktopApplicationLookup(roots);
}

std::vector<std::string> runningApplicationIds(const std::vector<UserProcess>& processes,
                                               const ApplicationLookup& applications) {
    std::vector<std::string> ids;
    for (const RunningApplicationInstance& instance : runningApplicationInstances(processes, applications)) {
        if (std::find(ids.begin(), ids.end(), instance.application.id) == ids.end())
            ids.push_back(instance.application.id);
    }
    return ids;
}

std::vector<std::string> runningApplicationIds() {
    return runningApplicationIds(userProcesses("/proc", ::getuid()), *desktopApplicationLookup());
}

}  // namespace novra
