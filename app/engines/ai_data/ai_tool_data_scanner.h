#pragma once
// Turns the AI-tool catalog into what each tool keeps on disk: for every data location the concrete files
// and folders removal would act on, without those the safety policy protects, with their sizes. Locations
// whose data is protected are reported as protected entries without targets. Only reads.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/ai_catalog/ai_data_catalog.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/scan_control.h"
#include "platform/fs/entry_info.h"

namespace novra {

// One data location of one tool as found on disk.
struct AIDataEntry {
    std::string id;                                   // the tool's id, ".", the item's id
    std::string toolID;                               // the tool's id
    std::string title;                                // the item's title in the interface language
    AIDataCategory category = AIDataCategory::cache;  // protectedData when the location is refused
    // Where the location is: the catalog's "~/…", or its base folder put in ("~/.cache/…" below the home).
    std::string displayPath;
    std::vector<std::string> targets;  // sorted by path; empty for protected entries
    // Sum of the targets' sizes; none when no target could be measured, and for protected entries.
    std::optional<std::int64_t> sizeInBytes;
    // What stood at each target when the scan examined it, in the order of `targets` (none for a target
    // that could not be examined); empty when not known.
    std::vector<std::optional<fs::EntryIdentity>> targetIdentities;

    friend bool operator==(const AIDataEntry&, const AIDataEntry&) = default;
};

// One tool with data, its entries in the catalog order of its items.
struct AIToolScanResult {
    AIToolSpec tool;
    std::vector<AIDataEntry> entries;

    const std::string& id() const { return tool.id; }
    friend bool operator==(const AIToolScanResult&, const AIToolScanResult&) = default;
};

// What one scan gave: one result per tool with at least one entry, in catalog order, and the folders of
// the catalog's locations that exist but could not be read (what lies in them is missing), in scan order.
struct AIToolDataScan {
    std::vector<AIToolScanResult> tools;
    std::vector<std::string> unreadableFolders;

    friend bool operator==(const AIToolDataScan&, const AIToolDataScan&) = default;
};

// Where a base folder lies for the scanned home (the cache → "/home/u/.cache"); none when nothing is to be
// read from it.
using AIBaseFolderLookup = std::function<std::optional<std::string>(BaseFolder folder)>;

// One result per tool with at least one entry, in catalog order. `home` is the home folder of the user the
// scan is for; `policy` the one built for this run; `baseFolders` where the "$XDG_…_HOME/…" locations lie
// (as this process's environment sets them when not given). What a tool keeps below a base folder that lies
// away from its default place is protected as it would be there. A location that does not exist or is a media
// library gives no entry. Folders are measured with the fast sizer; a file, a link or a folder the sizer
// cannot measure counts its own allocated size. On a stop request the stopped result holds what the scan has:
// the tool in hand keeps the entries made so far, and an entry whose measuring was cut short keeps the sum
// of its targets measured until then. Never throws for the file system's sake. Progress: stage collecting,
// totalItems = the tools, items = the tools done, bytes = the sizes of the entries made. A location, or a
// folder its targets are listed from, that is there but cannot be examined or listed is named in
// `unreadableFolders`.
ScanResult<AIToolDataScan> scanAIToolData(const std::vector<AIToolSpec>& tools, const std::string& home,
                                          const PathPolicy& policy, ScanControl control = {});
ScanResult<AIToolDataScan> scanAIToolData(const std::vector<AIToolSpec>& tools, const std::string& home,
                                          const PathPolicy& policy, const AIBaseFolderLookup& baseFolders,
                                          ScanControl control = {});

// The targets of one item below its root (the item's path with "~" or its base folder put in), sorted by
// path, links never followed:
// - with `match`: the entries `depth` (default 1) levels below the root whose lower-cased names match the
//   lower-cased pattern (fnmatch, no flags, so a leading dot is not special), every entry kept at the levels
//   above; only real folders are listed on the way down;
// - with `children` true: the root's direct entries except ".DS_Store", when the root is a real folder;
// - otherwise the root alone.
// A folder that cannot be listed gives nothing, and is added to `unreadable` when given.
std::vector<std::string> expandAIItemTargets(const AIDataItemSpec& item, const std::string& root,
                                             std::vector<std::string>* unreadable = nullptr);

// True for a folder that is not a symbolic link; false when it cannot be examined.
bool isRealDirectory(const std::string& path);

}  // namespace novra

template <>
struct std::hash<novra::AIDataEntry> {
    std::size_t operator()(const novra::AIDataEntry& entry) const noexcept;
};

template <>
struct std::hash<novra::AIToolScanResult> {
    std::size_t operator()(const novra::AIToolScanResult& result) const noexcept;
};
