#include "app/engines/projects/project_artifact_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/core/language/text_format.h"
#include "app/core/model/hash_combine.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/duplicates/path_order.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// Set once by the first iteration of a concurrent step that sees the stop request, so the others end at
// their next item without asking again.
class CancellationFlag {
public:
    bool isSet() const { return value_.load(std::memory_order_acquire); }
    void set() { value_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> value_{false};
};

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

// Runs `work` on every item, one after another on the calling thread when there is one item, else on as
// many threads as the machine has; each item's results land in its own slot, joined in item order. An
// iteration that finds the flag set, or the stop requested (then it sets the flag), gives nothing.
template <typename Item, typename Result, typename Work>
std::vector<Result> concurrentStep(const std::vector<Item>& items, const std::stop_token& stop, Work work) {
    std::vector<Result> joined;
    if (items.empty() || stop.stop_requested()) return joined;
    CancellationFlag flag;
    std::vector<std::vector<Result>> slots(items.size());
    auto iteration = [&](std::size_t i) {
        if (flag.isSet()) return;
        if (stop.stop_requested()) {
            flag.set();
            return;
        }
        slots[i] = work(items[i], flag);
    };
    if (items.size() == 1) {
        iteration(0);
    } else {
        parallelFor(WorkPool::defaultThreadCount(), items.size(), iteration);
    }
    for (auto& slot : slots) std::move(slot.begin(), slot.end(), std::back_inserter(joined));
    return joined;
}

// The artifacts below the subfolder `folder` of the searched root (the subfolder itself lies one
// component below the root).
std::vector<std::string> walkSubfolder(const std::string& folder, int depth, const std::stop_token& stop,
                                       CancellationFlag& flag) {
    std::vector<std::string> found;
    fs::DirectoryEnumerator walk(folder, {.skipHidden = false, .skipPackageContents = false});
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (flag.isSet()) break;
        if (stop.stop_requested()) {
            flag.set();
            break;
        }
        // Only folders can be artifacts or lead to them; links are never folders here.
        if (!entry->info.isDirectory()) continue;
        const std::string_view name = entry->name();
        const bool artifactName = isArtifactName(name);
        if ((isHiddenName(name) && !artifactName) ||
            isMediaLibraryPath(fs::standardizePath(entry->path), sizerHomePath()) ||
            entry->level + 1 > depth) {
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

std::vector<ProjectArtifact> ProjectArtifactFinder::find(const std::string& root, int depth,
                                                         std::stop_token stop) {
    if (depth <= 0 || stop.stop_requested()) return {};
    if (isMediaLibraryPath(fs::standardizePath(root), sizerHomePath())) return {};

    // The root may be reached through a link; nothing below it is.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<fs::DirectoryEntry> entries;
    std::error_code error;
    const bool listed = fs::readDirectoryAt(
        fd, false,
        [&](std::string_view name, const fs::EntryInfo& info) {
            if (info.isDirectory() && (!isHiddenName(name) || isArtifactName(name)))
                entries.push_back({std::string(name), info});
        },
        {}, error);
    ::close(fd);
    if (!listed) return {};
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
        if (!isMediaLibraryPath(fs::standardizePath(url), sizerHomePath()))
            subfolders.push_back(std::move(url));
    }

    std::vector<std::string> below = concurrentStep<std::string, std::string>(
        subfolders, stop, [&](const std::string& folder, CancellationFlag& flag) {
            return walkSubfolder(folder, depth, stop, flag);
        });
    std::move(below.begin(), below.end(), std::back_inserter(artifacts));

    std::vector<ProjectArtifact> result = concurrentStep<std::string, ProjectArtifact>(
        artifacts, stop, [&](const std::string& folder, CancellationFlag&) {
            const DirectorySizeResult measured =
                FastDirectorySizer::measureDirectorySize(folder, std::nullopt, sizerHomePath(), {}, stop);
            return std::vector<ProjectArtifact>{{folder, fs::lastPathComponent(folder), measured.bytes}};
        });
    std::sort(result.begin(), result.end(), [](const ProjectArtifact& a, const ProjectArtifact& b) {
        const std::int64_t sizeA = a.sizeInBytes.value_or(0), sizeB = b.sizeInBytes.value_or(0);
        if (sizeA != sizeB) return sizeA > sizeB;
        return pathPrecedes(a.url, b.url);
    });
    return result;
}

std::vector<std::string> ProjectArtifactFinder::suggestedRoots(const std::string& home) {
    const int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<std::string> names;
    std::error_code error;
    const bool listed = fs::readDirectoryAt(
        fd, true,
        [&](std::string_view name, const fs::EntryInfo& info) {
            if (!info.isDirectory()) return;
            std::string lower;
            icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
                .toLower(icu::Locale::getRoot())
                .toUTF8String(lower);
            if (std::find(suggestedRootNames.begin(), suggestedRootNames.end(), lower) !=
                suggestedRootNames.end())
                names.emplace_back(name);
        },
        {}, error);
    ::close(fd);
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
            return localizedFormat("%@ and %@",
                                   {fs::lastPathComponent(urls[0]), fs::lastPathComponent(urls[1])});
        default:
            return localizedFormat("%@, %@ and %lld more",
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
