#include "app/engines/projects/project_artifact_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "app/core/language/localized.h"
#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "app/core/text/lowercase.h"
#include "app/engines/duplicates/path_order.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

bool isArtifactName(std::string_view name) {
    return std::find(ProjectArtifactFinder::artifactNames.begin(), ProjectArtifactFinder::artifactNames.end(),
                     name) != ProjectArtifactFinder::artifactNames.end();
}

// Whether an entry named by a project marker exists in `folder` (a link counts when its target exists).
bool holdsProjectMarker(const std::string& folder) {
    struct stat st {};
    return std::any_of(ProjectArtifactFinder::projectMarkers.begin(),
                       ProjectArtifactFinder::projectMarkers.end(), [&](std::string_view marker) {
                           return ::stat(fs::appendingPathComponent(folder, marker).c_str(), &st) == 0;
                       });
}

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// Runs `work` on every item on as many threads as the machine has; each item's results land in its own
// slot, joined in item order. Once a stop is requested no further item starts.
template <typename Item, typename Result, typename Work>
std::vector<Result> concurrentStep(const std::vector<Item>& items, const ScanControl& control, Work work) {
    std::vector<Result> joined;
    control.addTotalItems(static_cast<std::int64_t>(items.size()));
    std::vector<std::vector<Result>> slots(items.size());
    parallelFor(
        WorkPool::defaultThreadCount(), items.size(),
        [&](std::size_t i) {
            slots[i] = work(items[i]);
            control.addItems(1);
        },
        control.stopToken());
    for (auto& slot : slots) std::move(slot.begin(), slot.end(), std::back_inserter(joined));
    return joined;
}

// The artifacts below the subfolder `folder` of the searched root (the subfolder itself lies one
// component below the root).
std::vector<std::string> walkSubfolder(const std::string& folder, int depth, const std::string& homePath,
                                       const std::stop_token& stop) {
    std::vector<std::string> found;
    fs::DirectoryEnumerator walk(folder, {.skipHidden = false, .skipPackageContents = false});
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested()) break;
        // Only folders can be artifacts or lead to them; links are never folders here.
        if (!entry->info.isDirectory()) continue;
        const std::string_view name = entry->name();
        const bool artifactName = isArtifactName(name);
        if ((isHiddenName(name) && !artifactName) ||
            isMediaLibraryPath(fs::standardizePath(entry->path), homePath) || entry->level + 1 > depth) {
            walk.skipDescendants();
            continue;
        }
        if (!artifactName) continue;
        if (holdsProjectMarker(fs::deletingLastPathComponent(entry->path))) {
            found.push_back(entry->path);
            walk.skipDescendants();
        } else if (isHiddenName(name)) {
            walk.skipDescendants();  // a hidden folder is entered only as an artifact, and artifacts never
        }
    }
    return found;
}

}  // namespace

ScanResult<std::vector<ProjectArtifact>> ProjectArtifactFinder::find(const std::string& root, int depth,
                                                                     const std::string& homePath,
                                                                     ScanControl control) {
    using Artifacts = std::vector<ProjectArtifact>;
    control.setStage(ScanStage::collecting);
    if (depth <= 0 || control.stopRequested()) return control.finish(Artifacts{});
    if (isMediaLibraryPath(fs::standardizePath(root), homePath)) return control.finish(Artifacts{});

    // The root may be reached through a link; nothing below it is.
    const UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = descriptor.get();
    if (fd < 0) return control.finish(Artifacts{});
    std::vector<fs::DirectoryEntry> entries;
    std::error_code error;
    const bool listed = fs::readDirectoryAt(
        fd, false,
        [&](std::string_view name, const fs::EntryInfo& info) {
            if (info.isDirectory() && (!isHiddenName(name) || isArtifactName(name)))
                entries.push_back({std::string(name), info});
        },
        {}, error);
    if (!listed) return control.finish(Artifacts{});
    std::sort(entries.begin(), entries.end(), [](const fs::DirectoryEntry& a, const fs::DirectoryEntry& b) {
        return pathPrecedes(a.name, b.name);
    });

    std::optional<bool> rootIsProject;
    std::vector<std::string> artifacts;
    std::vector<std::string> subfolders;
    for (const fs::DirectoryEntry& entry : entries) {
        std::string url = fs::appendingPathComponent(root, entry.name);
        if (isArtifactName(entry.name)) {
            if (!rootIsProject) rootIsProject = holdsProjectMarker(root);
            if (*rootIsProject) {
                artifacts.push_back(std::move(url));
                continue;
            }
            if (isHiddenName(entry.name)) continue;
        }
        if (!isMediaLibraryPath(fs::standardizePath(url), homePath)) subfolders.push_back(std::move(url));
    }

    std::vector<std::string> below =
        concurrentStep<std::string, std::string>(subfolders, control, [&](const std::string& folder) {
            return walkSubfolder(folder, depth, homePath, control.stopToken());
        });
    std::move(below.begin(), below.end(), std::back_inserter(artifacts));

    control.setStage(ScanStage::measuring);
    Artifacts result =
        concurrentStep<std::string, ProjectArtifact>(artifacts, control, [&](const std::string& folder) {
            const std::optional<std::int64_t> bytes =
                FastDirectorySizer::measureDirectorySize(folder, std::nullopt, homePath,
                                                         control.withoutProgress())
                    .value.bytes;
            control.addBytes(bytes.value_or(0));
            return Artifacts{{folder, fs::lastPathComponent(folder), bytes}};
        });
    std::sort(result.begin(), result.end(), [](const ProjectArtifact& a, const ProjectArtifact& b) {
        const std::int64_t sizeA = a.sizeInBytes.value_or(0), sizeB = b.sizeInBytes.value_or(0);
        if (sizeA != sizeB) return sizeA > sizeB;
        return pathPrecedes(a.url, b.url);
    });
    return control.finish(std::move(result));
}

std::vector<std::string> ProjectArtifactFinder::suggestedRoots(const std::string& home) {
    const UniqueFd descriptor(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = descriptor.get();
    if (fd < 0) return {};
    std::vector<std::string> names;
    std::error_code error;
    const bool listed = fs::readDirectoryAt(
        fd, true,
        [&](std::string_view name, const fs::EntryInfo& info) {
            if (!info.isDirectory()) return;
            const std::string lower = unicodeLowercased(name);
            if (std::find(suggestedRootNames.begin(), suggestedRootNames.end(), lower) !=
                suggestedRootNames.end())
                names.emplace_back(name);
        },
        {}, error);
    if (!listed) return {};

    // The C locale's collation puts every capital before every small letter; it stands for no language,
    // so the root collation serves instead.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator.reset();
    if (collator) collator->setStrength(icu::Collator::SECONDARY);  // letter case does not count
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        if (collator) {
            UErrorCode compared = U_ZERO_ERROR;
            const UCollationResult order = collator->compareUTF8(a, b, compared);
            if (U_SUCCESS(compared) && order != UCOL_EQUAL) return order == UCOL_LESS;
        }
        return a < b;
    });
    std::vector<std::string> roots;
    for (const std::string& name : names) roots.push_back(fs::appendingPathComponent(home, name));
    return roots;
}

std::string nameListSummary(const std::vector<std::string>& urls) {
    switch (urls.size()) {
        case 0:
            return {};
        case 1:
            return fs::lastPathComponent(urls[0]);
        case 2:
            return localized("%@ and %@", {fs::lastPathComponent(urls[0]), fs::lastPathComponent(urls[1])});
        default:
            return localized("%@, %@ and %lld more",
                             {fs::lastPathComponent(urls[0]), fs::lastPathComponent(urls[1]),
                              static_cast<std::int64_t>(urls.size() - 2)});
    }
}

}  // namespace novra

std::size_t std::hash<novra::ProjectArtifact>::operator()(
    const novra::ProjectArtifact& artifact) const noexcept {
    return novra::Hasher()
        .combine(artifact.url)
        .combine(artifact.kind)
        .combine(artifact.sizeInBytes.value_or(-1))
        .combine(artifact.sizeInBytes.has_value())
        .finalize();
}
