#include "app/finders/preferences/broken_preference_finder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "app/core/language/localized.h"
#include "app/core/text/localized_compare.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/whole_file.h"
#include "platform/plist/property_list.h"

namespace novra {
namespace {

constexpr const char* kEmptyReason = "Empty preference (0 KB)";
constexpr const char* kUnreadableReason = "Unreadable preference (invalid format)";

struct Verdict {
    const char* reason;
    std::int64_t size;
};

// Empty, unreadable, or nothing for a sound file or one whose content cannot be read.
std::optional<Verdict> classify(const std::string& path, std::uint64_t size) {
    if (size == 0) {
        return Verdict{kEmptyReason, 0};
    }
    const std::optional<std::string> content = fs::readWholeFile(path);
    if (!content || plist::parsePropertyList(*content)) {
        return std::nullopt;
    }
    return Verdict{kUnreadableReason, static_cast<std::int64_t>(size)};
}

struct PreferenceFile {
    std::string path;
    std::uint64_t size = 0;
    fs::EntryIdentity identity;

    friend auto operator<=>(const PreferenceFile& a, const PreferenceFile& b) { return a.path <=> b.path; }
    friend bool operator==(const PreferenceFile& a, const PreferenceFile& b) { return a.path == b.path; }
};

// The regular "*.plist" files directly in `folder` by path, hidden ones and those that cannot be examined
// left out.
std::vector<PreferenceFile> preferenceFilesIn(const std::string& folder) {
    std::vector<PreferenceFile> files;
    std::error_code error;
    const UniqueFd descriptor(fs::openDirectoryAt(AT_FDCWD, folder.c_str(), error));
    const int fd = descriptor.get();
    if (fd < 0) {
        return files;
    }
    const bool read = fs::readDirectoryAt(
        fd, true,
        [&](std::string_view name, const fs::EntryInfo& info) {
            if (fs::pathExtension(name) == "plist" && info.isRegularFile()) {
                files.push_back(
                    {fs::appendingPathComponent(folder, name), info.logicalSize, info.entryIdentity()});
            }
        },
        {}, error);
    if (!read) {
        files.clear();
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

ScanResult<std::vector<Candidate>> scanPreferenceFiles(const std::string& home, ScanControl control) {
    control.setStage(ScanStage::collecting);
    const std::string preferences = fs::appendingPathComponent(home, "Library/Preferences");
    std::vector<Candidate> candidates;
    for (const std::string& folder : {preferences, fs::appendingPathComponent(preferences, "ByHost")}) {
        const auto files = preferenceFilesIn(folder);
        control.addTotalItems(static_cast<std::int64_t>(files.size()));
        for (const auto& [path, size, identity] : files) {
            if (control.stopRequested()) break;
            control.addItems(1);
            const std::optional<Verdict> verdict = classify(path, size);
            if (!verdict) {
                continue;
            }
            candidates.push_back(Candidate{.id = Uuid::random(),
                                           .path = path,
                                           .sizeInBytes = verdict->size,
                                           .category = CleanCategoryID::maintenancePreferences(),
                                           .reason = localized(verdict->reason),
                                           .risk = RiskLevel::low,
                                           .isRebuildable = true,
                                           .requiresAdmin = false,
                                           .removalMode = RemovalMode::trash,
                                           .protectionReason = std::nullopt,
                                           .identity = identity});
        }
    }
    LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& lhs, const Candidate& rhs) {
        return comparator.less(fs::lastPathComponent(lhs.path), fs::lastPathComponent(rhs.path));
    });
    return control.finish(std::move(candidates));
}

std::optional<std::string> recheckPreferenceFile(const std::string& path, std::uint64_t sizeInBytes) {
    const std::optional<Verdict> verdict = classify(path, sizeInBytes);
    if (!verdict) {
        return std::nullopt;
    }
    return localized(verdict->reason);
}

}  // namespace novra
