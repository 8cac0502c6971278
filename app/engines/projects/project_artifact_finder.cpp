/*
 * Finds folders with an artifact name whose parent folder holds a project marker, and measures
 * them. find lists the root itself, has its other subfolders walked in parallel and, once the
 * walks have ended, measures the artifacts in a second parallel step; both steps run through
 * concurrentStep. Folders that could not be read are reported beside the sorted result. Two
 * helpers stand apart: one picks likely roots in a home folder, the other shortens a list of paths
 * to a line of text.
 */
#include "app/engines/projects/project_artifact_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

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
    // The buffer's content is not used. Any failure of stat counts as no marker, so a folder whose
    // entries may not be examined is no project.
    struct stat st {};
    return std::any_of(ProjectArtifactFinder::projectMarkers.begin(),
                       ProjectArtifactFinder::projectMarkers.end(), [&](std::string_view marker) {
                           return ::stat(fs::appendingPathComponent(folder, marker).c_str(), &st) == 0;
                       });
}

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// Runs `work` on every item on as many threads as the machine has; each item's result lands in its own
// slot, in item order. Once a stop is requested no further item starts (its slot stays empty).
template <typename Item, typename Result, typename Work>
std::vector<Result> concurrentStep(const std::vector<Item>& items, const ScanControl& control, Work work) {
    control.addTotalItems(static_cast<std::int64_t>(items.size()));
    // The slots exist before any thread starts and each item writes its own, so no lock is needed.
    // `Result` must be default constructible and must not be bool, whose vector packs several
    // items into one byte.
    std::vector<Result> slots(items.size());
    parallelFor(
        WorkPool::defaultThreadCount(), items.size(),
        [&](std::size_t i) {
            slots[i] = work(items[i]);
            control.addItems(1);
        },
        control.stopToken());
    return slots;
}

// An artifact folder as the walk found it, not measured yet.
struct FoundArtifact {
    std::string url;
    fs::EntryIdentity identity;
};

struct SubfolderWalk {
    std::vector<FoundArtifact> artifacts;
    std::vector<std::string> unreadable;
};

// Whether a walk's error means a folder or entry is there but cannot be read; one gone meanwhile is not.
bool isUnreadable(std::error_code error) {
    // An empty error code would count as unreadable, so call this only after a failure.
    return error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory;
}

// The artifacts below the subfolder `folder` of the searched root (the subfolder itself lies one
// component below the root), and what on the way could not be read.
SubfolderWalk walkSubfolder(const std::string& folder, int depth, const std::string& homePath,
                            const std::stop_token& stop) {
    SubfolderWalk found;
    // The enumerator is told to skip nothing, since an artifact name may itself be hidden; the
    // loop does the pruning.
    fs::DirectoryEnumerator walk(folder, {.skipHidden = false, .skipPackageContents = false},
                                 [&found](const std::string& path, std::error_code error) {
                                     if (isUnreadable(error)) found.unreadable.push_back(path);
                                 });
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested()) break;
        // Only folders can be artifacts or lead to them; links are never folders here.
        if (!entry->info.isDirectory()) continue;
        const std::string_view name = entry->name();
        const bool artifactName = isArtifactName(name);
        // Levels count from `folder`, itself one component below the root, hence the + 1: with a
        // depth of 3 an entry at level 2 gives 3 and is looked at, one at level 3 gives 4 and is
        // skipped. A hidden folder gets past this test only with an artifact name.
        if ((isHiddenName(name) && !artifactName) ||
            isMediaLibraryPath(fs::standardizePath(entry->path), homePath) || entry->level + 1 > depth) {
            walk.skipDescendants();
            continue;
        }
        if (!artifactName) continue;
        // A confirmed artifact is not entered, so artifacts nested in it are not listed apart from
        // it. Without a marker beside it, a visible folder of that name is walked like an ordinary
        // one.
        if (holdsProjectMarker(fs::deletingLastPathComponent(entry->path))) {
            found.artifacts.push_back({entry->path, entry->info.entryIdentity()});
            walk.skipDescendants();
        } else if (isHiddenName(name)) {
            walk.skipDescendants();  // a hidden folder is entered only as an artifact, and artifacts never
        }
    }
    return found;
}

}  // namespace

ScanResult<ProjectArtifactSearch> ProjectArtifactFinder::find(const std::string& root, int depth,
                                                              const std::string& homePath,
                                                              ScanControl control) {
    ProjectArtifactSearch search;
    control.setStage(ScanStage::collecting);
    if (depth <= 0 || control.stopRequested()) return control.finish(std::move(search));
    if (isMediaLibraryPath(fs::standardizePath(root), homePath)) return control.finish(std::move(search));

    // The root may be reached through a link; nothing below it is.
    std::error_code error;
    const UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = descriptor.get();
    // errno is taken before another call can overwrite it. The && below keeps this error when the
    // open failed, so both kinds of failure end in the same branch.
    if (fd < 0) error = std::error_code(errno, std::generic_category());
    std::vector<fs::DirectoryEntry> entries;
    std::vector<std::string> unexamined;
    const bool listed =
        fd >= 0 && fs::readDirectoryAt(
                       fd, false,
                       [&](std::string_view name, const fs::EntryInfo& info) {
                           if (info.isDirectory() && (!isHiddenName(name) || isArtifactName(name)))
                               entries.push_back({std::string(name), info});
                       },
                       [&](std::string_view name, std::error_code) {
                           unexamined.push_back(fs::appendingPathComponent(root, name));
                       },
                       error);
    if (!listed) {
        if (isUnreadable(error)) search.unreadableFolders.push_back(root);
        return control.finish(std::move(search));
    }
    // A directory lists its entries in no fixed order. Sorting here, with the slots of
    // concurrentStep in item order, makes the merged lists follow the subfolders in a fixed order.
    std::sort(entries.begin(), entries.end(), [](const fs::DirectoryEntry& a, const fs::DirectoryEntry& b) {
        return pathPrecedes(a.name, b.name);
    });
    std::sort(unexamined.begin(), unexamined.end(), pathPrecedes);
    search.unreadableFolders = std::move(unexamined);

    // Worked out at the first artifact name met, so the markers are looked up at most once, and
    // not at all when no entry has such a name.
    std::optional<bool> rootIsProject;
    std::vector<FoundArtifact> artifacts;
    std::vector<std::string> subfolders;
    for (const fs::DirectoryEntry& entry : entries) {
        std::string url = fs::appendingPathComponent(root, entry.name);
        // In a root that is no project, a visible folder with an artifact name falls through and
        // is walked like any other, while a hidden one is dropped.
        if (isArtifactName(entry.name)) {
            if (!rootIsProject) rootIsProject = holdsProjectMarker(root);
            if (*rootIsProject) {
                artifacts.push_back({std::move(url), entry.info.entryIdentity()});
                continue;
            }
            if (isHiddenName(entry.name)) continue;
        }
        if (!isMediaLibraryPath(fs::standardizePath(url), homePath)) subfolders.push_back(std::move(url));
    }

    // Subfolders not started because of a stop have empty slots and add nothing; one interrupted
    // midway adds what it had found.
    for (SubfolderWalk& walk :
         concurrentStep<std::string, SubfolderWalk>(subfolders, control, [&](const std::string& folder) {
             return walkSubfolder(folder, depth, homePath, control.stopToken());
         })) {
        std::move(walk.artifacts.begin(), walk.artifacts.end(), std::back_inserter(artifacts));
        std::move(walk.unreadable.begin(), walk.unreadable.end(),
                  std::back_inserter(search.unreadableFolders));
    }

    control.setStage(ScanStage::measuring);
    for (std::optional<ProjectArtifact>& measured :
         concurrentStep<FoundArtifact, std::optional<ProjectArtifact>>(
             artifacts, control, [&](const FoundArtifact& found) {
                 // The sizer runs without progress of its own; the artifact's bytes are added in
                 // one go below. An unknown size counts as 0 there but stays empty in the result.
                 const std::optional<std::int64_t> bytes =
                     FastDirectorySizer::measureDirectorySize(found.url, std::nullopt, homePath,
                                                              control.withoutProgress())
                         .value.bytes;
                 control.addBytes(bytes.value_or(0));
                 return std::optional<ProjectArtifact>(
                     ProjectArtifact{found.url, fs::lastPathComponent(found.url), bytes, found.identity});
             })) {
        // The work returns a value whatever the sizer gives, so an empty slot means that a stop
        // came before this artifact was started; it is left out rather than listed with an unknown
        // size.
        if (measured) search.artifacts.push_back(std::move(*measured));
    }
    std::sort(search.artifacts.begin(), search.artifacts.end(),
              [](const ProjectArtifact& a, const ProjectArtifact& b) {
                  const std::int64_t sizeA = a.sizeInBytes.value_or(0), sizeB = b.sizeInBytes.value_or(0);
                  if (sizeA != sizeB) return sizeA > sizeB;
                  return pathPrecedes(a.url, b.url);
              });
    return control.finish(std::move(search));
}

// A home that cannot be opened or listed gives an empty list, the same as one without a match.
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
            // Just the entry's name is lowercased, so suggestedRootNames has to hold lower-case
            // names. The result keeps the spelling on disk.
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
    // Without a collator the sort falls back to comparing bytes.
    if (U_FAILURE(status)) collator.reset();
    if (collator) collator->setStrength(icu::Collator::SECONDARY);  // letter case does not count
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        if (collator) {
            // A fresh status for each comparison: ICU calls return at once when handed a status
            // that already holds a failure.
            UErrorCode compared = U_ZERO_ERROR;
            const UCollationResult order = collator->compareUTF8(a, b, compared);
            if (U_SUCCESS(compared) && order != UCOL_EQUAL) return order == UCOL_LESS;
        }
        // Names that differ only in letter case are equal to the collator, so the bytes decide:
        // "Code" goes before "code", as C is 67 and c is 99.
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
            // Five paths give the first two names and a count of 3. The size is at least 3 here,
            // so the unsigned subtraction cannot wrap.
            return localized("%@, %@ and %lld more",
                             {fs::lastPathComponent(urls[0]), fs::lastPathComponent(urls[1]),
                              static_cast<std::int64_t>(urls.size() - 2)});
    }
}

}  // namespace novra

std::size_t std::hash<novra::ProjectArtifact>::operator()(
    const novra::ProjectArtifact& artifact) const noexcept {
    // The presence flag is hashed beside the size, so a missing size (-1, false) and a measured 0
    // (0, true) feed in different values. The identity takes no part, so artifacts differing in it
    // alone hash alike.
    return novra::Hasher()
        .combine(artifact.url)
        .combine(artifact.kind)
        .combine(artifact.sizeInBytes.value_or(-1))
        .combine(artifact.sizeInBytes.has_value())
        .finalize();
}
