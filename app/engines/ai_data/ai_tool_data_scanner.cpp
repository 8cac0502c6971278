#include "app/engines/ai_data/ai_tool_data_scanner.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "app/core/language/localized.h"
#include "app/core/model/hash_combine.h"
#include "app/core/safety/ai_data_protection.h"
#include "app/core/text/lowercase.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/env/user_folders.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

// Whether an error means the entry is there but cannot be read; one gone meanwhile is not.
bool isUnreadable(std::error_code error) {
    return error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
}

// The names in a real folder, hidden ones included; none when it cannot be listed, then the folder goes
// to `unreadable` (when given) unless it is gone.
std::vector<std::string> entryNames(const std::string& folder, std::vector<std::string>* unreadable) {
    std::vector<std::string> names;
    std::error_code error;
    const UniqueFd descriptor(fs::openDirectoryAt(AT_FDCWD, folder.c_str(), error));
    const int fd = descriptor.get();
    const bool read =
        fd >= 0 &&
        fs::readDirectoryAt(
            fd, false, [&](std::string_view name, const fs::EntryInfo&) { names.emplace_back(name); },
            [&](std::string_view name, std::error_code) { names.emplace_back(name); }, error);
    if (!read) {
        names.clear();
        if (unreadable && isUnreadable(error)) unreadable->push_back(folder);
    }
    return names;
}

void sortByPath(std::vector<std::string>& paths) { std::stable_sort(paths.begin(), paths.end()); }

// Whether something is at `path` (a link counts when its target exists); `unreadable` when that cannot be
// told because a folder on the way may not be searched.
bool exists(const std::string& path, bool& unreadable) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return true;
    unreadable = isUnreadable(std::error_code(errno, std::generic_category()));
    return false;
}

// Where one scan reads: the home folder and each base folder.
struct Places {
    static constexpr std::array<BaseFolder, 4> kBaseFolders{BaseFolder::cache, BaseFolder::config,
                                                            BaseFolder::data, BaseFolder::state};
    std::string home;
    std::array<std::optional<std::string>, kBaseFolders.size()> baseFolders;

    Places(std::string homePath, const AIBaseFolderLookup& lookup) : home(std::move(homePath)) {
        for (std::size_t i = 0; i < kBaseFolders.size(); ++i) {
            if (std::optional<std::string> folder = lookup(kBaseFolders[i]))
                baseFolders[i] = fs::standardizePath(*folder);
        }
    }

    static std::size_t indexOf(BaseFolder folder) {
        return static_cast<std::size_t>(std::find(kBaseFolders.begin(), kBaseFolders.end(), folder) -
                                        kBaseFolders.begin());
    }

    // The root of an item: "~/rest" below the home folder, "$VARIABLE/rest" below that base folder (none
    // when it lies nowhere), anything else as written.
    std::optional<std::string> rootOf(const AIDataItemSpec& item) const {
        if (item.path.starts_with("~/")) return fs::appendingPathComponent(home, item.path.substr(2));
        if (const std::optional<BaseFolder> base = aiDataBaseFolderOf(item.path)) {
            const std::optional<std::string>& folder = baseFolders[indexOf(*base)];
            if (!folder) return std::nullopt;
            return fs::appendingPathComponent(*folder,
                                              item.path.substr(baseFolderVariable(*base).size() + 2));
        }
        return item.path;
    }

    // Where an item's root is, as the user reads it: the catalog's "~/…" path, else the root, with "~"
    // for the home folder.
    std::string displayPath(const AIDataItemSpec& item, const std::string& root) const {
        if (!aiDataBaseFolderOf(item.path)) return item.path;
        if (fs::isDescendant(root, home)) return "~" + root.substr(home.size());
        return root;
    }

    // `path` as it would be with every base folder at its default place below the home: what a tool keeps
    // in a base folder that lies elsewhere is protected as it is there. None when no such folder holds it.
    std::optional<std::string> atDefaultPlace(const std::string& path) const {
        for (std::size_t i = 0; i < baseFolders.size(); ++i) {
            const std::optional<std::string>& folder = baseFolders[i];
            if (!folder || !fs::isSameOrDescendant(path, *folder)) continue;
            const std::string place =
                fs::appendingPathComponent(home, std::string(baseFolderDefault(kBaseFolders[i])));
            if (*folder != place) return place + path.substr(folder->size());
        }
        return std::nullopt;
    }
};

// The three tests every root and target must pass before it may be offered.
bool isAllowed(const std::string& path, const Places& places, const PathPolicy& policy) {
    if (AIDataProtection::isProtected(path, places.home, false)) return false;
    if (const std::optional<std::string> moved = places.atDefaultPlace(path))
        if (AIDataProtection::isProtected(*moved, places.home, false)) return false;
    if (AIDataProtection::isProtectedFileName(fs::lastPathComponent(path))) return false;
    return !policy.validate(path).has_value();
}

// A real folder's measured bytes; otherwise, or when the sizer gives none, the item's own allocated size. A
// link counts as itself: removing it frees only the link, never what it leads to. None when `target`
// cannot be examined; measured only while no stop is requested.
std::optional<std::int64_t> sizeOf(const std::string& target, const std::optional<fs::EntryInfo>& info,
                                   const std::string& home, const std::stop_token& stop) {
    if (!info || stop.stop_requested()) return std::nullopt;
    if (info->isDirectory()) {
        const DirectorySizeResult result =
            FastDirectorySizer::measureDirectorySize(target, std::nullopt, home, stop).value;
        if (result.bytes) return result.bytes;
    }
    return static_cast<std::int64_t>(info->allocatedSize);
}

AIDataEntry protectedEntry(AIDataEntry entry) {
    entry.category = AIDataCategory::protectedData;
    entry.targets.clear();
    entry.targetIdentities.clear();
    entry.sizeInBytes.reset();
    return entry;
}

// The entry of one item, or none when the item shows nothing.
std::optional<AIDataEntry> scanItem(const AIToolSpec& tool, const AIDataItemSpec& item, const Places& places,
                                    const PathPolicy& policy, const std::stop_token& stop,
                                    std::vector<std::string>& unreadable) {
    const std::string& home = places.home;
    const std::optional<std::string> located = places.rootOf(item);
    if (!located) return std::nullopt;
    const std::string& root = *located;
    bool rootUnreadable = false;
    if (!exists(root, rootUnreadable)) {
        if (rootUnreadable) unreadable.push_back(root);
        return std::nullopt;
    }
    if (isMediaLibraryPath(fs::standardizePath(root), home)) return std::nullopt;

    AIDataEntry entry{tool.id + "." + item.id,
                      tool.id,
                      localized(item.title),
                      item.category,
                      places.displayPath(item, root),
                      {},
                      {},
                      {}};
    if (item.category == AIDataCategory::protectedData) return protectedEntry(std::move(entry));

    // A plain location's only target is its root, so a refused root shows as protected through this too.
    bool droppedAny = false;
    for (std::string& target : expandAIItemTargets(item, root, &unreadable)) {
        if (isAllowed(target, places, policy)) {
            entry.targets.push_back(std::move(target));
        } else {
            droppedAny = true;
        }
    }
    if (entry.targets.empty()) {
        if (droppedAny) return protectedEntry(std::move(entry));
        return std::nullopt;
    }
    // Each target is examined once: its identity for the removal, its kind and size for the measure.
    for (const std::string& target : entry.targets) {
        std::error_code error;
        const std::optional<fs::EntryInfo> info = fs::entryInfo(target, error);
        entry.targetIdentities.push_back(info ? std::optional(info->entryIdentity()) : std::nullopt);
        if (auto size = sizeOf(target, info, home, stop))
            entry.sizeInBytes = entry.sizeInBytes.value_or(0) + *size;
    }
    return entry;
}

}  // namespace

bool isRealDirectory(const std::string& path) {
    std::error_code error;
    auto info = fs::entryInfo(path, error);
    return info && info->isDirectory();
}

std::vector<std::string> expandAIItemTargets(const AIDataItemSpec& item, const std::string& root,
                                             std::vector<std::string>* unreadable) {
    std::vector<std::string> targets;
    if (item.match) {
        const std::string pattern = asciiLowercased(*item.match);
        const std::int64_t depth = std::max<std::int64_t>(item.depth.value_or(1), 1);
        std::vector<std::string> level{root};
        for (std::int64_t current = 1; current <= depth; ++current) {
            std::vector<std::string> next;
            for (const std::string& folder : level) {
                if (!isRealDirectory(folder)) continue;
                for (const std::string& name : entryNames(folder, unreadable)) {
                    if (current == depth && ::fnmatch(pattern.c_str(), asciiLowercased(name).c_str(), 0) != 0)
                        continue;
                    next.push_back(fs::appendingPathComponent(folder, name));
                }
            }
            level = std::move(next);
        }
        targets = std::move(level);
    } else if (item.children.value_or(false)) {
        if (isRealDirectory(root)) {
            for (const std::string& name : entryNames(root, unreadable))
                if (name != ".DS_Store") targets.push_back(fs::appendingPathComponent(root, name));
        }
    } else {
        targets.push_back(root);
    }
    sortByPath(targets);
    return targets;
}

ScanResult<AIToolDataScan> scanAIToolData(const std::vector<AIToolSpec>& tools, const std::string& home,
                                          const PathPolicy& policy, ScanControl control) {
    const std::string homePath = fs::standardizePath(home);
    const auto baseFolder = [&homePath](BaseFolder folder) { return novra::baseFolder(folder, homePath); };
    return scanAIToolData(tools, home, policy, baseFolder, std::move(control));
}

ScanResult<AIToolDataScan> scanAIToolData(const std::vector<AIToolSpec>& tools, const std::string& home,
                                          const PathPolicy& policy, const AIBaseFolderLookup& baseFolders,
                                          ScanControl control) {
    const std::stop_token& stop = control.stopToken();
    control.setStage(ScanStage::collecting);
    control.addTotalItems(static_cast<std::int64_t>(tools.size()));
    const Places places(fs::standardizePath(home), baseFolders);
    AIToolDataScan scan;
    for (const AIToolSpec& tool : tools) {
        if (stop.stop_requested()) break;
        AIToolScanResult result{tool, {}};
        for (const AIDataItemSpec& item : tool.items) {
            if (stop.stop_requested()) break;
            if (auto entry = scanItem(tool, item, places, policy, stop, scan.unreadableFolders)) {
                control.addBytes(entry->sizeInBytes.value_or(0));
                result.entries.push_back(std::move(*entry));
            }
        }
        if (!result.entries.empty()) scan.tools.push_back(std::move(result));
        control.addItems(1);
    }
    // Two items below one folder that cannot be read name it once.
    std::vector<std::string> named;
    for (std::string& folder : scan.unreadableFolders)
        if (std::find(named.begin(), named.end(), folder) == named.end()) named.push_back(std::move(folder));
    scan.unreadableFolders = std::move(named);
    return control.finish(std::move(scan));
}

}  // namespace novra

std::size_t std::hash<novra::AIDataEntry>::operator()(const novra::AIDataEntry& entry) const noexcept {
    novra::Hasher hasher;
    hasher.combine(entry.id)
        .combine(entry.toolID)
        .combine(entry.title)
        .combine(novra::rawValue(entry.category))
        .combine(entry.displayPath)
        .combine(entry.targets.size());
    for (const std::string& target : entry.targets) hasher.combine(target);
    return hasher.combine(entry.sizeInBytes).finalize();
}

std::size_t std::hash<novra::AIToolScanResult>::operator()(
    const novra::AIToolScanResult& result) const noexcept {
    novra::Hasher hasher;
    hasher.combine(result.tool).combine(result.entries.size());
    for (const novra::AIDataEntry& entry : result.entries) hasher.combine(entry);
    return hasher.finalize();
}
