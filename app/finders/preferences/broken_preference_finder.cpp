#include "app/finders/preferences/broken_preference_finder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "app/core/language/localized.h"
#include "app/core/text/localized_compare.h"
#include "platform/env/user_folders.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"
#include "platform/fs/whole_file.h"
#include "platform/plist/property_list.h"
#include "platform/process/open_files.h"
#include "platform/xml/well_formed_xml.h"

namespace novra {
namespace {

constexpr const char* kEmptyReason = "Empty preference (0 KB)";
constexpr const char* kUnreadableReason = "Unreadable preference (invalid format)";

// A property list is read whole; one larger than this is no settings file and is not judged.
constexpr std::size_t kMaxPropertyListBytes = 64 * 1024 * 1024;

// Folders directly in a scanned folder that hold no settings: the Trash, and the stores of packages,
// games and containers (large trees of other programs' data files).
constexpr std::array<std::string_view, 5> kSkippedFolders{"Trash", "flatpak", "Steam", "containers", "snap"};

enum class Format { none, propertyList, xml };

Format formatOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return Format::none;
    const std::string_view extension = name.substr(dot + 1);
    if (extension == "plist") return Format::propertyList;
    if (extension == "xml" || extension == "xbel") return Format::xml;
    return Format::none;
}

// The file read in pieces through the XML check: none when it cannot be opened or read.
std::optional<xml::Verdict> checkXmlFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    xml::WellFormedCheck check;
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t read = ::read(fd.get(), buffer.data(), buffer.size());
        if (read < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (read == 0) break;
        check.feed(std::string_view(buffer.data(), static_cast<std::size_t>(read)));
    }
    return check.finish();
}

struct Verdict {
    const char* reason;
    std::int64_t size;
};

// Empty, unreadable, or nothing for a sound file, one whose content cannot be read or judged, or one that
// is no settings file.
std::optional<Verdict> classify(const std::string& path, std::uint64_t size) {
    const Format format = formatOf(fs::lastPathComponent(path));
    if (format == Format::none) return std::nullopt;
    if (size == 0) return Verdict{kEmptyReason, 0};
    bool broken = false;
    if (format == Format::propertyList) {
        std::error_code error;
        const std::optional<std::string> content = fs::readWholeFile(path, error, kMaxPropertyListBytes);
        if (!content) return std::nullopt;
        broken = !plist::parsePropertyList(*content);
    } else {
        const std::optional<xml::Verdict> verdict = checkXmlFile(path);
        if (!verdict) return std::nullopt;
        broken = *verdict == xml::Verdict::malformed;
    }
    if (!broken) return std::nullopt;
    return Verdict{kUnreadableReason, static_cast<std::int64_t>(size)};
}

struct SettingsFile {
    std::string path;
    std::uint64_t size = 0;
    fs::EntryIdentity identity;
};

// Collects the settings files below the open folder `fd` (at `path`), whose entries lie at `level`.
// Folders are entered through descriptors, never through a link.
void collect(int fd, const std::string& path, int level, const ScanControl& control,
             std::vector<SettingsFile>& files) {
    std::vector<std::string> subfolders;
    std::error_code error;
    fs::readDirectoryAt(
        fd, /*skipHidden=*/true,
        [&](std::string_view name, const fs::EntryInfo& info) {
            if (info.isDirectory()) {
                if (level >= kSettingsFileDepth) return;
                if (level == 1 && std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) !=
                                      kSkippedFolders.end()) {
                    return;
                }
                subfolders.emplace_back(name);
            } else if (info.isRegularFile() && formatOf(name) != Format::none) {
                files.push_back(
                    {fs::appendingPathComponent(path, name), info.logicalSize, info.entryIdentity()});
            }
        },
        {}, error);
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders) {
        if (control.stopRequested()) return;
        const UniqueFd child(fs::openDirectoryAt(fd, name.c_str(), error));
        if (child.valid())
            collect(child.get(), fs::appendingPathComponent(path, name), level + 1, control, files);
    }
}

}  // namespace

SettingsFileScan SettingsFileScan::forHome(const std::string& home) {
    return {{configHomeFolder(home), dataHomeFolder(home)}, "/proc"};
}

ScanResult<std::vector<Candidate>> scanSettingsFiles(const SettingsFileScan& scan, ScanControl control) {
    control.setStage(ScanStage::collecting);
    std::vector<SettingsFile> files;
    for (const std::string& folder : scan.folders) {
        std::error_code error;
        // The scanned folder itself may be reached through a link, as $XDG_CONFIG_HOME may name one.
        const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.valid()) collect(fd.get(), folder, 1, control, files);
    }
    // One folder may lie inside another: each file counts once, under the first path found.
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::erase_if(files, [&seen](const SettingsFile& file) {
        return !seen.insert({file.identity.file.device, file.identity.file.inode}).second;
    });
    control.addTotalItems(static_cast<std::int64_t>(files.size()));

    std::optional<OpenFiles> open;  // read once, when the first broken file is found
    std::vector<Candidate> candidates;
    for (const SettingsFile& file : files) {
        if (control.stopRequested()) break;
        control.addItems(1);
        const std::optional<Verdict> verdict = classify(file.path, file.size);
        if (!verdict) continue;
        if (!open) open = OpenFiles::read(scan.procRoot);
        if (open->contains(file.identity.file)) continue;
        candidates.push_back(Candidate{.id = Uuid::random(),
                                       .path = file.path,
                                       .sizeInBytes = verdict->size,
                                       .category = CleanCategoryID::maintenancePreferences(),
                                       .reason = localized(verdict->reason),
                                       .risk = RiskLevel::low,
                                       .isRebuildable = true,
                                       .requiresAdmin = false,
                                       .removalMode = RemovalMode::trash,
                                       .protectionReason = std::nullopt,
                                       .identity = file.identity});
    }
    LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Candidate& lhs, const Candidate& rhs) {
        const std::string left = fs::lastPathComponent(lhs.path);
        const std::string right = fs::lastPathComponent(rhs.path);
        if (comparator.less(left, right)) return true;
        if (comparator.less(right, left)) return false;
        return lhs.path < rhs.path;
    });
    return control.finish(std::move(candidates));
}

ScanResult<std::vector<Candidate>> scanPreferenceFiles(const std::string& home, ScanControl control) {
    return scanSettingsFiles(SettingsFileScan::forHome(home), std::move(control));
}

std::optional<std::string> recheckPreferenceFile(const std::string& path, std::uint64_t sizeInBytes,
                                                 const std::string& procRoot) {
    const std::optional<Verdict> verdict = classify(path, sizeInBytes);
    if (!verdict) return std::nullopt;
    if (OpenFiles::read(procRoot).holdsOpen(path)) return std::nullopt;
    return localized(verdict->reason);
}

}  // namespace novra
