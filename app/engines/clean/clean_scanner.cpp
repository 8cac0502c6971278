#include "app/engines/clean/clean_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>

#include "app/core/language/localized.h"
#include "app/core/model/uuid.h"
#include "app/core/text/lowercase.h"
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
// folder itself is reached through links, since a rule may name a linked folder.
std::optional<std::vector<ListedEntry>> listFolder(const std::string& folder) {
    const UniqueFd descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

bool isExistingFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

CleanScanner::CleanScanner(PathPolicy pathPolicy, AppProtectionPolicy appProtection,
                           std::string homeDirectory, Clock now)
    : pathPolicy_(std::move(pathPolicy)),
      appProtection_(appProtection),
      homeDirectory_(std::move(homeDirectory)),
      now_(std::move(now)) {}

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
    for (const CleanRule& rule : rules) {
        for (const std::string& rulePath : rule.paths)
            sizes.ruleFolders.push_back(fs::standardizePath(expandedPath(rulePath)));
    }
    std::sort(sizes.ruleFolders.begin(), sizes.ruleFolders.end());
    sizes.ruleFolders.erase(std::unique(sizes.ruleFolders.begin(), sizes.ruleFolders.end()),
                            sizes.ruleFolders.end());
    // Only a folder that is there can be offered through its own rule.
    for (const std::string& folder : sizes.ruleFolders) {
        if (isExistingFolder(folder)) sizes.nestedFolders.insert(folder);
    }
    return sizes;
}

std::vector<CleanScanner::Event> CleanScanner::scanRuleNow(const CleanRule& rule, RunSizes& sizes,
                                                           const std::stop_token& stop) const {
    std::vector<Event> events;
    for (const std::string& rulePath : rule.paths) {
        if (stop.stop_requested()) break;
        scanFolder(rule, expandedPath(rulePath), sizes, stop, events);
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

    // A rule folder inside this one (the browsers' caches inside the caches folder) is scanned by its own
    // rule, which measures its folder entries too: they are measured now, once, and this walk takes them.
    std::vector<std::string> nested;
    for (const std::string& ruleFolder : sizes.ruleFolders) {
        if (ruleFolder == key || fs::isDescendant(ruleFolder, key)) nested.push_back(ruleFolder);
    }
    for (const std::string& ruleFolder : nested) {
        if (stop.stop_requested()) break;
        if (!isExistingFolder(ruleFolder)) continue;
        const std::optional<std::vector<ListedEntry>> entries = listFolder(ruleFolder);
        if (!entries) continue;
        for (const ListedEntry& entry : *entries) {
            if (stop.stop_requested()) break;
            if (!entry.info || !entry.info->isDirectory()) continue;
            const std::string inner = fs::appendingPathComponent(ruleFolder, entry.name);
            if (!isMediaLibraryPath(fs::standardizePath(inner), homeDirectory_))
                measureFolder(inner, sizes, stop);
        }
    }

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
    for (const ListedEntry& entry : *entries) {
        if (stop.stop_requested()) return;
        std::string path = fs::appendingPathComponent(folder, entry.name);
        std::string standard = fs::standardizePath(path);
        if (isMediaLibraryPath(standard, homeDirectory_)) continue;
        if (!matchesNamePatterns(entry.name, rule.namePatterns)) continue;
        if (rule.minAgeDays && entry.info) {
            const double ageInDays =
                std::chrono::duration<double>(now - entry.info->modificationDate).count() / kSecondsPerDay;
            if (ageInDays < static_cast<double>(*rule.minAgeDays)) continue;
        }
        // A rule whose folder is this entry or lies inside it (the Go build cache inside the caches folder)
        // is the more specific one: it offers what is there through its own entries, with its own filters
        // and category, so this entry is left out. Each byte is then offered once, and a category the user
        // leaves unselected keeps all of its files. Two rules that list one folder: the first one keeps an
        // entry both let through.
        if (sizes.nestedFolders.holdsAtOrBelow(standard)) continue;
        if (!sizes.offered.insert(std::move(standard)).second) continue;

        std::optional<std::int64_t> size;
        if (entry.info && entry.info->isDirectory()) {
            size = measureFolder(path, sizes, stop);
        } else if (entry.info) {
            size = static_cast<std::int64_t>(entry.info->allocatedSize);
        }

        std::optional<std::string> protection = protectionReason(path);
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
            .identity = entry.info ? std::optional(entry.info->entryIdentity()) : std::nullopt,
        }));
    }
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

std::string CleanScanner::expandedPath(const std::string& rulePath) const {
    if (rulePath == "~") return homeDirectory_;
    if (rulePath.starts_with("~/")) return homeDirectory_ + rulePath.substr(1);
    return rulePath;
}

}  // namespace novra
