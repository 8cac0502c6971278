#include "app/engines/clean/clean_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "app/core/language/localized.h"
#include "app/core/model/uuid.h"
#include "app/core/text/lowercase.h"
#include "platform/env/user_folders.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

constexpr double kSecondsPerDay = 86400.0;

bool matchesPattern(std::string_view lowerName, std::string_view lowerPattern) {
    if (lowerPattern.starts_with('*')) return lowerName.ends_with(lowerPattern.substr(1));
    if (lowerPattern.ends_with('*'))
        return lowerName.starts_with(lowerPattern.substr(0, lowerPattern.size() - 1));
    return lowerName == lowerPattern;
}

struct ListedEntry {
    std::string name;
    std::optional<fs::EntryInfo> info;  // absent when the entry could not be examined
};

// The direct entries of `folder`, hidden ones included, sorted by name; none when it cannot be listed. The
// folder itself is reached through links, since a rule may name a linked folder, unless `followLink` is
// off (a folder found inside a rule folder, which the scan never leaves by a link).
std::optional<std::vector<ListedEntry>> listFolder(const std::string& folder, bool followLink = true) {
    const UniqueFd descriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    const int fd = descriptor.get();
    if (fd < 0) return std::nullopt;
    std::vector<ListedEntry> entries;
    std::error_code error;
    const bool complete = fs::readDirectoryAt(
        fd, /*skipHidden=*/false,
        [&entries](std::string_view name, const fs::EntryInfo& info) {
            entries.push_back({std::string(name), info});
        },
        [&entries](std::string_view name, std::error_code) {
            entries.push_back({std::string(name), {}});
        },
        error);
    if (!complete) return std::nullopt;
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    return entries;
}

// A name against one component of a rule path: each "*" matches any run of characters, everything else
// itself; a hidden name only when the component is hidden too.
bool matchesComponent(std::string_view name, std::string_view component) {
    if (name.starts_with('.') && !component.starts_with('.')) return false;
    // The classic greedy match with one point to go back to: the last star seen.
    std::size_t n = 0;
    std::size_t c = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (c < component.size() && component[c] == '*') {
            starAt = c++;
            resumeAt = n;
        } else if (c < component.size() && component[c] == name[n]) {
            ++c;
            ++n;
        } else if (starAt != std::string_view::npos) {
            c = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (c < component.size() && component[c] == '*') ++c;
    return c == component.size();
}

// An entry younger than the rule's age; one whose date cannot be read is old enough.
bool isTooRecent(const CleanRule& rule, const std::optional<fs::EntryInfo>& info, Date now) {
    if (!rule.minAgeDays || !info) return false;
    const double ageInDays =
        std::chrono::duration<double>(now - info->modificationDate).count() / kSecondsPerDay;
    return ageInDays < static_cast<double>(*rule.minAgeDays);
}

bool isExistingFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

CleanScanner::CleanScanner(PathPolicy pathPolicy, AppProtectionPolicy appProtection,
                           std::string homeDirectory, Clock now, Environment environment)
    : pathPolicy_(std::move(pathPolicy)),
      appProtection_(appProtection),
      homeDirectory_(std::move(homeDirectory)),
      now_(std::move(now)),
      environment_(std::move(environment)) {}

std::optional<std::string> CleanScanner::processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Channel<CleanScanner::Event>::Receiver CleanScanner::events(std::vector<CleanRule> rules,
                                                            ScanControl control) {
    auto [sender, receiver] = Channel<Event>::create();
    control.setStage(ScanStage::collecting);
    control.addTotalItems(static_cast<std::int64_t>(rules.size()));
    (void)executor_.run([this, rules = std::move(rules), sender = std::move(sender), control]() {
        // Either the consumer going away or the caller's own stop ends the scan.
        std::stop_source cancelled;
        std::stop_callback onConsumerGone(sender.stopToken(), [&cancelled] { cancelled.request_stop(); });
        std::stop_callback onStop(control.stopToken(), [&cancelled] { cancelled.request_stop(); });
        const std::stop_token token = cancelled.get_token();
        RunSizes sizes = sizesFor(rules);
        for (const CleanRule& rule : rules) {
            if (token.stop_requested()) break;
            for (Event& event : scanRuleNow(rule, sizes, token)) {
                if (event.isCandidate()) control.addBytes(event.candidate().sizeInBytes.value_or(0));
                sender.send(std::move(event));
            }
            control.addItems(1);
        }
        control.setStage(ScanStage::finished);
        sender.close();
    });
    return std::move(receiver);
}

ScanResult<std::vector<Candidate>> CleanScanner::scan(std::vector<CleanRule> rules, ScanControl control) {
    Channel<Event>::Receiver stream = events(std::move(rules), control);
    std::vector<Candidate> candidates;
    // The stop reaches the producer, which ends the stream after what it found: nothing is dropped here.
    while (std::optional<Event> event = stream.receive()) {
        if (event->isCandidate()) candidates.push_back(std::move(event->candidate()));
    }
    return control.finish(std::move(candidates));
}

std::vector<CleanScanner::Event> CleanScanner::scanRule(const CleanRule& rule, std::stop_token stop) {
    return executor_.sync([&] {
        RunSizes sizes = sizesFor({rule});
        return scanRuleNow(rule, sizes, stop);
    });
}

CleanScanner::RunSizes CleanScanner::sizesFor(const std::vector<CleanRule>& rules) const {
    RunSizes sizes;
    // Only a folder that is there can be offered through its own rule.
    for (const CleanRule& rule : rules) {
        for (const std::string& rulePath : rule.paths) {
            for (const std::string& folder : expandedFolders(rulePath)) {
                if (isExistingFolder(folder)) sizes.ruleFolders.insert(folder);
            }
        }
    }
    return sizes;
}

std::vector<CleanScanner::Event> CleanScanner::scanRuleNow(const CleanRule& rule, RunSizes& sizes,
                                                           const std::stop_token& stop) const {
    std::vector<Event> events;
    for (const std::string& rulePath : rule.paths) {
        for (const std::string& folder : expandedFolders(rulePath)) {
            if (stop.stop_requested()) return events;
            scanFolder(rule, folder, sizes, stop, events);
        }
    }
    return events;
}

std::optional<std::int64_t> CleanScanner::measureFolder(const std::string& path, RunSizes& sizes,
                                                        const std::stop_token& stop) const {
    const std::string key = fs::standardizePath(path);
    const auto totalOf = [](const MeasuredTree& tree) {
        std::int64_t bytes = tree.singleLinkBytes;
        for (const auto& entry : tree.multiLinkSizes) bytes += entry.second;
        return bytes;
    };
    if (const auto known = sizes.trees.find(key); known != sizes.trees.end()) return totalOf(known->second);

    MeasuredTree tree;
    const ScanResult<DirectorySizeResult> measured = FastDirectorySizer::measureDirectorySize(
        path, std::nullopt, homeDirectory_, sizes.trees, &tree, stop);
    if (measured.stopped || !measured.value.bytes) return measured.value.bytes;
    sizes.trees.emplace(key, std::move(tree));
    return measured.value.bytes;
}

void CleanScanner::scanFolder(const CleanRule& rule, const std::string& folder, RunSizes& sizes,
                              const std::stop_token& stop, std::vector<Event>& events) const {
    if (!isExistingFolder(folder)) return;
    std::optional<std::vector<ListedEntry>> entries = listFolder(folder);
    if (!entries) {
        events.push_back(Event::inaccessibleRoot(folder));
        return;
    }
    const Date now = now_();
    for (ListedEntry& entry : *entries) {
        if (stop.stop_requested()) return;
        std::string path = fs::appendingPathComponent(folder, entry.name);
        std::string standard = fs::standardizePath(path);
        if (isMediaLibraryPath(standard, homeDirectory_)) continue;
        if (!matchesNamePatterns(entry.name, rule.namePatterns)) continue;
        // A rule whose folder is this entry or lies inside it (the Go build cache inside the caches folder)
        // is the more specific one: it offers what is in its folder through its own entries, with its own
        // filters and category. This rule offers the rest of the entry, the pieces beside that folder. Each
        // byte is then offered once, and a category the user leaves unselected keeps all of its files.
        if (sizes.ruleFolders.holdsAtOrBelow(standard)) {
            if (!sizes.ruleFolders.contains(standard) && entry.info && entry.info->isDirectory())
                offerAround(rule, path, now, sizes, stop, events);
            continue;
        }
        if (isTooRecent(rule, entry.info, now)) continue;
        offer(rule, std::move(path), std::move(standard), entry.info, sizes, stop, events);
    }
}

void CleanScanner::offerAround(const CleanRule& rule, const std::string& folder, Date now, RunSizes& sizes,
                               const std::stop_token& stop, std::vector<Event>& events) const {
    // The folder was found inside a rule folder: a link put in its place since is not followed.
    std::optional<std::vector<ListedEntry>> entries = listFolder(folder, /*followLink=*/false);
    if (!entries) return;
    for (ListedEntry& entry : *entries) {
        if (stop.stop_requested()) return;
        std::string path = fs::appendingPathComponent(folder, entry.name);
        std::string standard = fs::standardizePath(path);
        if (isMediaLibraryPath(standard, homeDirectory_)) continue;
        if (sizes.ruleFolders.holdsAtOrBelow(standard)) {
            if (!sizes.ruleFolders.contains(standard) && entry.info && entry.info->isDirectory())
                offerAround(rule, path, now, sizes, stop, events);
            continue;
        }
        // The pieces pass the age on their own: the folder they are in is not offered.
        if (isTooRecent(rule, entry.info, now)) continue;
        offer(rule, std::move(path), std::move(standard), entry.info, sizes, stop, events);
    }
}

void CleanScanner::offer(const CleanRule& rule, std::string path, std::string standard,
                         const std::optional<fs::EntryInfo>& info, RunSizes& sizes,
                         const std::stop_token& stop, std::vector<Event>& events) const {
    // Two rules that list one folder: the first one keeps an entry both let through.
    if (!sizes.offered.insert(std::move(standard)).second) return;

    std::optional<std::int64_t> size;
    if (info && info->isDirectory()) {
        size = measureFolder(path, sizes, stop);
    } else if (info) {
        size = static_cast<std::int64_t>(info->allocatedSize);
    }

    std::optional<std::string> protection = protectionReason(path);
    // A folder that holds a key or a password store is not offered whole, wherever that file lies in it.
    if (!protection && info && info->isDirectory()) protection = PathPolicy::contentsReason(path, stop);
    events.push_back(Event::candidate(Candidate{
        .id = Uuid::random(),
        .path = std::move(path),
        .sizeInBytes = size,
        .category = CleanCategoryID{rule.id},
        .reason = rule.reason,
        .risk = rule.risk,
        .isRebuildable = rule.rebuildable,
        .requiresAdmin = rule.requiresAdmin,
        .removalMode = RemovalMode::trash,
        .protectionReason = std::move(protection),
        .identity = info ? std::optional(info->entryIdentity()) : std::nullopt,
    }));
}

std::optional<std::string> CleanScanner::protectionReason(const std::string& path) const {
    if (std::optional<std::string> reason = pathPolicy_.validate(path)) return reason;
    if (appProtection_.isProtectedTemporaryPath(path))
        return localized(AppProtectionPolicy::kProtectedComponentText);
    if (appProtection_.isProtectedIdentifier(fs::lastPathComponent(path), RemovalContext::cleanup))
        return localized(AppProtectionPolicy::kProtectedAppDataText);
    return std::nullopt;
}

bool CleanScanner::matchesNamePatterns(std::string_view name,
                                       const std::optional<std::vector<std::string>>& patterns) {
    if (!patterns || patterns->empty()) return true;
    const std::string lowerName = unicodeLowercased(name);
    return std::any_of(patterns->begin(), patterns->end(), [&](const std::string& pattern) {
        return matchesPattern(lowerName, unicodeLowercased(pattern));
    });
}

std::optional<std::string> CleanScanner::baseFolder(std::string_view variable) const {
    const std::optional<BaseFolder> base = baseFolderNamed(variable);
    if (!base) return std::nullopt;
    // Judged once for the scanner: every rule path of a run names one of four folders.
    std::call_once(baseFoldersJudged_, [this] {
        for (BaseFolder folder : {BaseFolder::cache, BaseFolder::config, BaseFolder::data, BaseFolder::state})
            baseFolders_[static_cast<std::size_t>(folder)] =
                novra::baseFolder(folder, homeDirectory_, environment_);
    });
    return baseFolders_[static_cast<std::size_t>(*base)];
}

std::string CleanScanner::expandedPath(const std::string& rulePath) const {
    if (rulePath == "~") return homeDirectory_;
    if (rulePath.starts_with("~/")) return homeDirectory_ + rulePath.substr(1);
    if (rulePath.starts_with('$')) {
        const std::size_t slash = rulePath.find('/');
        const std::string_view variable =
            std::string_view(rulePath).substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        if (baseFolderNamed(variable)) {
            const std::optional<std::string> folder = baseFolder(variable);
            // No usable base folder: the path names nothing to read.
            if (!folder) return {};
            return slash == std::string::npos ? *folder : *folder + rulePath.substr(slash);
        }
        for (UserFolder userFolder : kEveryUserFolder) {
            if (userFolderKey(userFolder) != variable) continue;
            // Where the desktop puts it ("~/Téléchargements"), read from the configuration home.
            const std::optional<std::string> folder = userFolderPath(
                userFolder, homeDirectory_, baseFolder("XDG_CONFIG_HOME").value_or(std::string()));
            if (!folder) return {};
            return slash == std::string::npos ? *folder : *folder + rulePath.substr(slash);
        }
    }
    return rulePath;
}

std::vector<std::string> CleanScanner::expandedFolders(const std::string& rulePath) const {
    std::string expanded = expandedPath(rulePath);
    if (expanded.empty()) return {};
    if (expanded.find('*') == std::string::npos) return {std::move(expanded)};
    if (!expanded.starts_with('/')) return {};

    // Folder by folder: a plain component is appended to every folder reached so far, one with a star
    // is replaced by the matching folders there.
    std::vector<std::string> reached = {"/"};
    std::size_t start = 0;
    while (start <= expanded.size() && !reached.empty()) {
        std::size_t end = expanded.find('/', start);
        if (end == std::string::npos) end = expanded.size();
        const std::string_view component = std::string_view(expanded).substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        std::vector<std::string> next;
        if (component.find('*') == std::string_view::npos) {
            for (std::string& folder : reached)
                next.push_back(fs::appendingPathComponent(folder, std::string(component)));
        } else {
            for (const std::string& folder : reached) {
                const std::optional<std::vector<ListedEntry>> entries = listFolder(folder);
                if (!entries) continue;
                for (const ListedEntry& entry : *entries) {
                    if (entry.info && entry.info->isDirectory() && matchesComponent(entry.name, component))
                        next.push_back(fs::appendingPathComponent(folder, entry.name));
                }
            }
        }
        reached = std::move(next);
    }
    std::sort(reached.begin(), reached.end());
    return reached;
}

}  // namespace novra
