#include "app/finders/orphans/orphan_finder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <mutex>
#include <system_error>

#include "app/core/apps/bundle_identifier.h"
#include "app/core/apps/installed_application.h"
#include "app/core/apps/running_application_ids.h"
#include "app/core/language/localized.h"
#include "app/core/model/sort_candidates_by_path.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/text/lowercase.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/plist/property_list.h"
#include "platform/trash/volume_trash.h"

namespace novra {
namespace {

// Evaluates every input, in parallel when there are several, and concatenates the results in input order.
// Once the stop is requested, inputs not yet evaluated contribute nothing.
template <typename Input, typename Result>
std::vector<Result> concurrentMap(const std::vector<Input>& inputs, const std::stop_token& stop,
                                  const std::function<std::vector<Result>(const Input&)>& evaluate) {
    std::vector<std::vector<Result>> slots(inputs.size());
    parallelFor(
        WorkPool::defaultThreadCount(), inputs.size(),
        [&](std::size_t index) { slots[index] = evaluate(inputs[index]); }, stop);
    std::vector<Result> results;
    for (auto& slot : slots) {
        std::move(slot.begin(), slot.end(), std::back_inserter(results));
    }
    return results;
}

Candidate orphanCandidate(std::string path, const fs::EntryInfo& info, std::optional<std::int64_t> size,
                          CleanCategoryID category, std::string reason) {
    return Candidate{.id = Uuid::random(),
                     .path = std::move(path),
                     .sizeInBytes = size,
                     .category = std::move(category),
                     .reason = std::move(reason),
                     .risk = RiskLevel::moderate,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::nullopt,
                     .identity = info.entryIdentity()};
}

std::optional<std::vector<fs::DirectoryEntry>> visibleEntries(const std::string& folder) {
    std::error_code error;
    auto entries = fs::listDirectory(folder, error);
    if (entries) {
        std::erase_if(*entries, [](const fs::DirectoryEntry& entry) { return entry.info.isHidden; });
    }
    return entries;
}

struct DataFolderEntry {
    std::string_view folderName;
    std::string path;
};

std::optional<Candidate> evaluateDataFolder(const DataFolderEntry& entry,
                                            const OrphanFinder::InstalledApplications& installed, Date now) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(entry.path, error);
    if (!info || info->isSymlink() || !info->isDirectory()) {
        return std::nullopt;
    }
    if (now - info->modificationDate < OrphanFinder::kMinimumAge) {
        return std::nullopt;
    }
    const std::string name = fs::lastPathComponent(entry.path);
    if (!OrphanFinder::looksLikeBundleIdentifier(name) || asciiLowercased(name).starts_with("com.apple.") ||
        AppProtectionPolicy::isProtectedIdentifier(name, RemovalContext::cleanup) ||
        OrphanFinder::isInstalled(name, installed)) {
        return std::nullopt;
    }
    return orphanCandidate(entry.path, *info, OrphanFinder::itemSize(entry.path),
                           CleanCategoryID::orphansAppData(),
                           localized("No installed app was found with this identifier (%@) — leftover in %@",
                                     {name, entry.folderName}));
}

bool liesOnOtherVolume(const std::string& program, const std::vector<std::string>& volumeRoots) {
    if (program.starts_with("/Volumes/")) {
        return true;
    }
    return std::any_of(volumeRoots.begin(), volumeRoots.end(), [&](const std::string& root) {
        return !root.empty() && program.size() > root.size() && fs::isSameOrDescendant(program, root);
    });
}

// Only a definite "not there" counts as missing: a path that cannot be checked is left alone.
bool programExists(const std::string& program) {
    struct stat status {};
    return ::stat(program.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

OrphanFinder::Environment OrphanFinder::currentEnvironment(const std::string& home) {
    return Environment{.applicationFolders = standardApplicationFolders(home),
                       .runningBundleIDs = runningApplicationBundleIDs(),
                       .volumeRoots = defaultVolumeRoots(),
                       .now = std::chrono::system_clock::now()};
}

ScanResult<std::vector<Candidate>> OrphanFinder::find(const std::string& home, const Environment& environment,
                                                      ScanControl control) {
    const std::stop_token& stop = control.stopToken();
    control.setStage(ScanStage::collecting);
    const InstalledApplications installed = installedApplications(environment, stop);
    std::vector<Candidate> candidates = orphanedDataFolders(home, installed, environment.now, control);
    std::vector<Candidate> agents = orphanedLaunchAgents(home, installed, environment.volumeRoots, control);
    std::move(agents.begin(), agents.end(), std::back_inserter(candidates));
    sortCandidatesByPath(candidates);
    return control.finish(std::move(candidates));
}

std::vector<Candidate> OrphanFinder::stillOrphaned(const std::vector<Candidate>& candidates,
                                                   const std::string& home, const Environment& environment) {
    std::unordered_set<std::string> orphanedPaths;
    for (const Candidate& fresh : find(home, environment).value) {
        orphanedPaths.insert(fs::standardizePath(fresh.path));
    }
    std::vector<Candidate> kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
                 [&](const Candidate& candidate) {
                     return orphanedPaths.contains(fs::standardizePath(candidate.path));
                 });
    return kept;
}

OrphanFinder::InstalledApplications OrphanFinder::installedApplications(const Environment& environment,
                                                                        std::stop_token stop) {
    std::function<std::vector<std::string>(const std::string&)> listRoot = [](const std::string& root) {
        std::vector<std::string> identifiers;
        for (const InstalledApplication& application : listInstalledApplications({root})) {
            if (application.bundleID) identifiers.push_back(asciiLowercased(*application.bundleID));
        }
        return identifiers;
    };
    std::vector<std::string> listed = concurrentMap(environment.applicationFolders, stop, listRoot);
    InstalledApplications installed{{listed.begin(), listed.end()},
                                    ApplicationIndex(environment.applicationFolders)};
    for (const std::string& running : environment.runningBundleIDs) {
        installed.lowercasedIDs.insert(asciiLowercased(running));
    }
    return installed;
}

std::vector<Candidate> OrphanFinder::orphanedDataFolders(const std::string& home,
                                                         const InstalledApplications& installed, Date now,
                                                         const ScanControl& control) {
    std::vector<DataFolderEntry> entries;
    for (std::string_view folderName : kDataFolders) {
        const std::string folder =
            fs::appendingPathComponent(fs::appendingPathComponent(home, "Library"), folderName);
        if (auto listed = visibleEntries(folder)) {
            for (const fs::DirectoryEntry& entry : *listed) {
                entries.push_back({folderName, fs::appendingPathComponent(folder, entry.name)});
            }
        }
    }
    control.addTotalItems(static_cast<std::int64_t>(entries.size()));
    std::function<std::vector<Candidate>(const DataFolderEntry&)> evaluate =
        [&](const DataFolderEntry& entry) {
            std::vector<Candidate> found;
            if (auto candidate = evaluateDataFolder(entry, installed, now)) {
                control.addBytes(candidate->sizeInBytes.value_or(0));
                found.push_back(std::move(*candidate));
            }
            control.addItems(1);
            return found;
        };
    return concurrentMap(entries, control.stopToken(), evaluate);
}

std::vector<Candidate> OrphanFinder::orphanedLaunchAgents(const std::string& home,
                                                          const InstalledApplications& installed,
                                                          const std::vector<std::string>& volumeRoots,
                                                          const ScanControl& control) {
    std::vector<Candidate> candidates;
    const std::string folder = fs::appendingPathComponent(home, "Library/LaunchAgents");
    const auto entries = visibleEntries(folder);
    if (!entries) {
        return candidates;
    }
    for (const fs::DirectoryEntry& entry : *entries) {
        if (fs::pathExtension(entry.name) != "plist") {
            continue;
        }
        if (control.stopRequested()) {
            break;
        }
        control.addItems(1);
        if (entry.info.isSymlink()) {
            continue;
        }
        const std::string path = fs::appendingPathComponent(folder, entry.name);
        if (std::optional<std::string> program = missingProgram(path, installed, volumeRoots)) {
            candidates.push_back(
                orphanCandidate(path, entry.info, itemSize(path), CleanCategoryID::orphansLaunchAgent(),
                                localized("Launch service whose program was not found: %@", {*program})));
        }
    }
    return candidates;
}

std::optional<std::string> OrphanFinder::missingProgram(const std::string& plistPath,
                                                        const InstalledApplications& installed,
                                                        const std::vector<std::string>& volumeRoots) {
    const std::optional<plist::Value> agent = plist::readPropertyListFile(plistPath);
    const plist::Dictionary* keys = agent ? agent->asDictionary() : nullptr;
    if (keys == nullptr) {
        return std::nullopt;
    }
    if (const std::string* label = plist::stringForKey(*agent, "Label")) {
        if (asciiLowercased(*label).starts_with("com.apple.") ||
            (isValidBundleIdentifier(*label) && isInstalled(*label, installed))) {
            return std::nullopt;
        }
    }
    std::optional<std::string> program;
    if (const std::string* named = plist::stringForKey(*agent, "Program")) {
        program = *named;
    } else if (const plist::Value* arguments = keys->find("ProgramArguments")) {
        const plist::Array* list = arguments->asArray();
        if (list != nullptr && !list->empty() &&
            std::all_of(list->begin(), list->end(),
                        [](const plist::Value& v) { return v.asString() != nullptr; })) {
            program = *list->front().asString();
        }
    }
    if (!program || !program->starts_with("/") || liesOnOtherVolume(*program, volumeRoots) ||
        programExists(*program)) {
        return std::nullopt;
    }
    return program;
}

bool OrphanFinder::isInstalled(std::string_view name, const InstalledApplications& installed) {
    for (const std::string& prefix : identifierPrefixes(name)) {
        if (installed.lowercasedIDs.contains(asciiLowercased(prefix)) ||
            !applicationURLsForBundleID(prefix, installed.index).empty()) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> OrphanFinder::identifierPrefixes(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    std::vector<std::string> prefixes;
    if (parts.size() < 2) {
        return prefixes;
    }
    for (std::size_t count = parts.size(); count >= 2; --count) {
        std::string prefix(parts[0]);
        for (std::size_t i = 1; i < count; ++i) {
            prefix += '.';
            prefix += parts[i];
        }
        prefixes.push_back(std::move(prefix));
    }
    return prefixes;
}

bool OrphanFinder::looksLikeBundleIdentifier(std::string_view name) {
    if (!isValidBundleIdentifier(name)) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string_view component = name.substr(start, dot - start);
        if (std::all_of(component.begin(), component.end(),
                        [](unsigned char c) { return std::isdigit(c); })) {
            return false;
        }
        start = dot + 1;
    }
    return true;
}

std::optional<std::int64_t> OrphanFinder::itemSize(const std::string& path) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info->allocatedSize);
}

}  // namespace novra
