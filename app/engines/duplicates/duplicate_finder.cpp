#include "app/engines/duplicates/duplicate_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "app/engines/duplicates/content_comparer.h"
#include "app/engines/duplicates/head_reader.h"
#include "app/engines/duplicates/path_order.h"
#include "platform/async/work_pool.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

// Thrown inside a scan once its stop is seen, and caught where the scan returns its stopped result.
struct ScanStopped {};

// Lends each running body a reader of its own and takes it back for the next body, so the read buffers
// are made once per concurrent body rather than once per file.
template <typename Reader>
class ReaderPool {
public:
    explicit ReaderPool(std::function<std::unique_ptr<Reader>()> make) : make_(std::move(make)) {}

    template <typename Use>
    void with(const Use& use) {
        std::unique_ptr<Reader> reader = take();
        use(*reader);
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(reader));
    }

private:
    std::unique_ptr<Reader> take() {
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                std::unique_ptr<Reader> reader = std::move(spare_.back());
                spare_.pop_back();
                return reader;
            }
        }
        return make_();
    }

    std::function<std::unique_ptr<Reader>()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Reader>> spare_;
};

// Runs `body(first, last, part)` over the items [0, count) in slices of `perSlice` on up to `width` threads,
// and gives each slice's part in slice order.
template <typename Part, typename Body>
std::vector<Part> inSlices(std::size_t width, std::size_t count, std::size_t perSlice, const Body& body) {
    std::vector<Part> parts((count + perSlice - 1) / perSlice);
    parallelFor(width, parts.size(), [&](std::size_t slice) {
        body(slice * perSlice, std::min(count, (slice + 1) * perSlice), parts[slice]);
    });
    return parts;
}

}  // namespace

DuplicateFinder::DuplicateFinder(DuplicateScanFilter filter) : filter_(std::move(filter)) {}

void DuplicateFinder::throwIfStopped() const {
    if (control_.stopRequested()) throw ScanStopped();
}

ScanResult<DuplicateFinder::Result> DuplicateFinder::findDuplicates(const std::string& root,
                                                                    ScanControl control) {
    return scanRoots({root}, std::move(control));
}

ScanResult<DuplicateFinder::Result> DuplicateFinder::findDuplicates(const std::vector<std::string>& roots,
                                                                    ScanControl control) {
    return scanRoots(outermostRoots(roots), std::move(control));
}

std::vector<std::string> DuplicateFinder::outermostRoots(const std::vector<std::string>& roots) {
    std::vector<std::string> kept;
    std::vector<std::string> standardized;
    for (const std::string& root : roots) standardized.push_back(fs::standardizePath(root));
    for (std::size_t i = 0; i < roots.size(); ++i) {
        bool inner = false;
        for (std::size_t j = 0; j < roots.size() && !inner; ++j) {
            if (i == j) continue;
            // Inside another root, or the same folder given again later.
            inner = standardized[i] == standardized[j] ? j < i
                                                       : fs::isDescendant(standardized[i], standardized[j]);
        }
        if (!inner) kept.push_back(roots[i]);
    }
    return kept;
}

ScanResult<DuplicateFinder::Result> DuplicateFinder::scanRoots(const std::vector<std::string>& roots,
                                                               ScanControl control) {
    std::lock_guard scan(scanMutex_);
    control_ = std::move(control);
    const ScanControl& progress = control_;
    try {
        throwIfStopped();
        progress.setStage(ScanStage::collecting);
        if (roots.size() == 1) checkRoot(roots.front());
        Collected collected = collectFiles(roots, maxConcurrentWalks);

        progress.setStage(ScanStage::comparing);
        ComparisonPlan plan = planComparisons(collected.entries);
        progress.addTotalBytes(static_cast<std::int64_t>(plan.estimate));
        progress.addBytes(static_cast<std::int64_t>(plan.doneWithoutReading));
        splitByHeads(plan, collected.folders);
        const ConfirmedGroups confirmed = compareEnds(plan);
        const std::vector<DigestBuckets> compared = compareContents(plan.sideBySide);

        std::sort(collected.unreadable.begin(), collected.unreadable.end());
        Result result{assembleGroups(confirmed, plan.sideBySide, compared), collected.skippedCloud,
                      std::move(collected.unreadable), std::move(collected.protectedRoots)};
        throwIfStopped();
        ScanResult<Result> finished = progress.finish(std::move(result));
        control_ = {};
        return finished;
    } catch (const ScanStopped&) {
        progress.setStage(ScanStage::finished);
        control_ = {};
        return {Result{}, true};
    } catch (...) {
        progress.setStage(ScanStage::finished);
        control_ = {};
        throw;
    }
}

std::string_view DuplicateFinder::PathStore::add(std::string_view path) {
    constexpr std::size_t kBlockSize = 256 * 1024;
    if (capacity_ - used_ < path.size() + 1) {
        capacity_ = std::max(kBlockSize, path.size() + 1);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
        used_ = 0;
    }
    char* place = blocks_.back().get() + used_;
    path.copy(place, path.size());
    place[path.size()] = '\0';
    used_ += path.size() + 1;
    return {place, path.size()};
}

void DuplicateFinder::PathStore::takeFrom(PathStore& other) {
    // New paths go to a fresh block; the blocks taken keep their places.
    std::move(other.blocks_.begin(), other.blocks_.end(), std::back_inserter(blocks_));
    other.blocks_.clear();
    other.used_ = other.capacity_ = 0;
    used_ = capacity_ = 0;
}

void DuplicateFinder::checkRoot(const std::string& root) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileReadError(FileReadError::Code::noSuchFile, root);
    if (::access(root.c_str(), R_OK) != 0) throw FileReadError(FileReadError::Code::noPermission, root);
}

// Only sizes held by two or more names are read at all. The work estimate counts each name's size, and
// both ends once more for files of sizes shared so widely that they are digested by their ends first.
// Names of one hard-linked file are read once; the others count as done from the start.
DuplicateFinder::ComparisonPlan DuplicateFinder::planComparisons(const std::vector<FileEntry>& entries) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // of equal sizes held by two or more names
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i + 1;
        while (j < entries.size() && entries[j].size == entries[i].size) ++j;
        if (j - i >= 2) runs.emplace_back(i, j);
        i = j;
    }
    // Planned in slices by several threads, joined in order.
    std::vector<ComparisonPlan> parts = inSlices<ComparisonPlan>(
        maxConcurrentWalks, runs.size(), 512, [&](std::size_t first, std::size_t last, ComparisonPlan& plan) {
            for (std::size_t r = first; r < last; ++r) {
                const auto [i, j] = runs[r];
                SameSize group = filesOf(entries, i, j);
                const std::uint64_t size = group.size;
                plan.estimate += size * (j - i);
                plan.doneWithoutReading += size * (j - i - group.files.size());
                if (group.files.size() < 2) {
                    plan.doneWithoutReading += size;
                } else if (group.files.size() <= ContentComparer::maxFiles) {
                    plan.sideBySide.push_back(std::move(group));
                } else {
                    if (size > partialHashLimit)
                        plan.estimate += std::min(size, 2 * partialHashLimit) * group.files.size();
                    plan.wide.push_back(std::move(group));
                }
            }
        });
    ComparisonPlan plan;
    for (ComparisonPlan& part : parts) {
        plan.estimate += part.estimate;
        plan.doneWithoutReading += part.doneWithoutReading;
        std::move(part.sideBySide.begin(), part.sideBySide.end(), std::back_inserter(plan.sideBySide));
        std::move(part.wide.begin(), part.wide.end(), std::back_inserter(plan.wide));
    }
    return plan;
}

// Most files that share a size part within their first page, and reading one page costs far less than
// comparing or digesting a MiB. The pages are read folder by folder, each file opened by its name in its
// folder's descriptor. A file ruled out here, or left unread, counts as read whole (its other names
// already do); a file that leaves the wide groups for side-by-side reading will not have its ends digested,
// which then count as done too.
void DuplicateFinder::splitByHeads(ComparisonPlan& plan, const std::vector<Folder>& folders) {
    struct Group {
        SameSize* sizeGroup;
        bool wide;
        std::size_t firstRead;  // index of its first file's read; its files' reads follow in order
    };
    std::vector<Group> groups;
    std::size_t readCount = 0;
    for (auto* list : {&plan.sideBySide, &plan.wide}) {
        for (SameSize& group : *list) {
            groups.push_back({&group, list == &plan.wide, readCount});
            readCount += group.files.size();
        }
    }
    if (readCount == 0) return;

    // The reads ordered by folder (a counting sort: folders are numbered densely).
    std::vector<const FileEntry*> files(readCount);
    for (const Group& group : groups) {
        for (std::size_t k = 0; k < group.sizeGroup->files.size(); ++k)
            files[group.firstRead + k] = group.sizeGroup->files[k].front();
    }
    std::vector<std::size_t> folderStart(folders.size() + 1, 0);
    for (const FileEntry* file : files) ++folderStart[file->folder + 1];
    for (std::size_t f = 1; f < folderStart.size(); ++f) folderStart[f] += folderStart[f - 1];
    std::vector<std::size_t> order(readCount);
    {
        std::vector<std::size_t> next(folderStart.begin(), folderStart.end() - 1);
        for (std::size_t i = 0; i < readCount; ++i) order[next[files[i]->folder]++] = i;
    }

    constexpr std::size_t kReadsPerTask = 64;
    const std::stop_token& stop = control_.stopToken();
    std::vector<std::optional<std::uint64_t>> prints(readCount);
    parallelFor(
        maxConcurrentHashes, (readCount + kReadsPerTask - 1) / kReadsPerTask,
        [&](std::size_t task) {
            HeadReader reader;
            std::optional<std::uint32_t> current;
            const std::size_t end = std::min(readCount, (task + 1) * kReadsPerTask);
            for (std::size_t position = task * kReadsPerTask; position < end; ++position) {
                if (stop.stop_requested()) return;
                const std::size_t i = order[position];
                const FileEntry& file = *files[i];
                if (current != file.folder) {
                    current = file.folder;
                    reader.enterFolder(folders[file.folder].url);
                }
                prints[i] = reader.fingerprint(file.url.data() + file.nameOffset, listedOf(file));
            }
        },
        stop);
    throwIfStopped();

    // Each group split by its files' fingerprints, in slices by several threads, joined in order.
    struct Split {
        std::vector<SameSize> sideBySide, wide;
        std::uint64_t done = 0;
    };
    std::vector<Split> splits = inSlices<Split>(
        maxConcurrentWalks, groups.size(), 512, [&](std::size_t first, std::size_t last, Split& split) {
            for (std::size_t g = first; g < last; ++g) {
                const Group& group = groups[g];
                const SameSize& sizeGroup = *group.sizeGroup;
                const std::uint64_t size = sizeGroup.size;
                const std::uint64_t ends =
                    group.wide && size > partialHashLimit ? std::min(size, 2 * partialHashLimit) : 0;
                // Its files by fingerprint, each part keeping the candidate order.
                std::vector<std::size_t> byPrint;
                for (std::size_t k = 0; k < sizeGroup.files.size(); ++k) {
                    if (prints[group.firstRead + k]) {
                        byPrint.push_back(k);
                    } else {
                        split.done += size + ends;
                    }
                }
                std::stable_sort(byPrint.begin(), byPrint.end(), [&](std::size_t a, std::size_t b) {
                    return *prints[group.firstRead + a] < *prints[group.firstRead + b];
                });
                for (std::size_t i = 0; i < byPrint.size();) {
                    const std::uint64_t print = *prints[group.firstRead + byPrint[i]];
                    std::size_t j = i + 1;
                    while (j < byPrint.size() && *prints[group.firstRead + byPrint[j]] == print) ++j;
                    if (j - i < 2) {
                        split.done += size + ends;
                    } else {
                        SameSize part{size, {}};
                        for (std::size_t k = i; k < j; ++k) part.files.push_back(sizeGroup.files[byPrint[k]]);
                        if (part.files.size() <= ContentComparer::maxFiles) {
                            split.done += ends * part.files.size();
                            split.sideBySide.push_back(std::move(part));
                        } else {
                            split.wide.push_back(std::move(part));
                        }
                    }
                    i = j;
                }
            }
        });
    plan.sideBySide.clear();
    plan.wide.clear();
    std::uint64_t done = 0;
    for (Split& split : splits) {
        std::move(split.sideBySide.begin(), split.sideBySide.end(), std::back_inserter(plan.sideBySide));
        std::move(split.wide.begin(), split.wide.end(), std::back_inserter(plan.wide));
        done += split.done;
    }
    control_.addBytes(static_cast<std::int64_t>(done));
}

DuplicateFinder::ConfirmedGroups DuplicateFinder::compareEnds(ComparisonPlan& plan) {
    std::vector<const FileEntry*> wideFiles;
    for (const SameSize& group : plan.wide) {
        for (const auto& names : group.files) wideFiles.push_back(names.front());
    }
    const Digests partial = partialDigests(wideFiles);
    ConfirmedGroups confirmed;
    std::size_t next = 0;
    for (const SameSize& group : plan.wide) {
        throwIfStopped();
        const Digests digests(partial.begin() + static_cast<std::ptrdiff_t>(next),
                              partial.begin() + static_cast<std::ptrdiff_t>(next + group.files.size()));
        next += group.files.size();
        std::uint64_t filesLeft = group.files.size();
        DigestBuckets buckets;
        for (auto& [digest, members] : sharedDigests(digests)) {
            filesLeft -= members.size();
            if (group.size <= partialHashLimit) {
                buckets.emplace_back(digest, namesOf(group, members));
            } else {
                SameSize agreeing{group.size, {}};
                for (std::size_t k : members) agreeing.files.push_back(group.files[k]);
                plan.sideBySide.push_back(std::move(agreeing));
            }
        }
        // Large files whose ends matched no other file are never read whole.
        if (group.size > partialHashLimit)
            control_.addBytes(static_cast<std::int64_t>(group.size * filesLeft));
        if (!buckets.empty()) confirmed.emplace_back(group.size, std::move(buckets));
    }
    return confirmed;
}

std::vector<DuplicateGroup> DuplicateFinder::assembleGroups(const ConfirmedGroups& confirmed,
                                                            const std::vector<SameSize>& sideBySide,
                                                            const std::vector<DigestBuckets>& compared) {
    std::vector<DuplicateGroup> groups;
    for (const auto& [size, buckets] : confirmed) appendGroups(buckets, size, groups);
    // Made in slices by several threads: a scan of many small copies has tens of thousands of groups.
    std::vector<std::vector<DuplicateGroup>> made = inSlices<std::vector<DuplicateGroup>>(
        maxConcurrentWalks, sideBySide.size(), 256,
        [&](std::size_t first, std::size_t last, std::vector<DuplicateGroup>& part) {
            for (std::size_t i = first; i < last; ++i) appendGroups(compared[i], sideBySide[i].size, part);
        });
    for (std::vector<DuplicateGroup>& part : made)
        std::move(part.begin(), part.end(), std::back_inserter(groups));
    std::sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.wastedBytes() != b.wastedBytes()) return a.wastedBytes() > b.wastedBytes();
        if (a.sizeInBytes != b.sizeInBytes) return a.sizeInBytes > b.sizeInBytes;
        return a.hexHash < b.hexHash;
    });
    return groups;
}

DuplicateFinder::Collected DuplicateFinder::collectFiles(const std::vector<std::string>& roots,
                                                         std::size_t width) {
    const std::string libraryPath =
        fs::standardizePath(fs::appendingPathComponent(filter_.homePath, "Library"));
    std::vector<Folder> subfolders;
    Collected collected;
    std::optional<FileReadError> firstError;
    std::vector<std::pair<std::string, std::vector<fs::DirectoryEntry>>> listings;
    for (const std::string& root : roots) {
        // The root may be reached through a link; everything below it is read without following any.
        const UniqueFd descriptor(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const int openError = descriptor.get() < 0 ? errno : 0;
        std::vector<fs::DirectoryEntry> listed;
        std::error_code error;
        const bool complete =
            descriptor.get() >= 0 && fs::readDirectoryAt(
                                         descriptor.get(), true,
                                         [&](std::string_view name, const fs::EntryInfo& info) {
                                             listed.push_back({std::string(name), info});
                                         },
                                         {}, error);
        if (!complete) {
            const bool missing = openError == ENOENT || openError == ENOTDIR;
            if (!firstError)
                firstError.emplace(
                    missing ? FileReadError::Code::noSuchFile : FileReadError::Code::noPermission, root);
            if (roots.size() == 1) throw FileReadError(FileReadError::Code::noPermission, root);
            if (!missing) collected.unreadable.push_back(root);
            continue;
        }
        std::string standardizedRoot = fs::standardizePath(root);
        // Nothing in it would be compared: it is named rather than taken for a folder without copies.
        if (refusesWholly(standardizedRoot, listed)) {
            collected.protectedRoots.push_back(root);
            continue;
        }
        std::sort(listed.begin(), listed.end(), [](const fs::DirectoryEntry& a, const fs::DirectoryEntry& b) {
            return pathPrecedes(a.name, b.name);
        });
        collected.folders.push_back({root, std::move(standardizedRoot)});
        listings.emplace_back(root, std::move(listed));
    }
    if (listings.empty() && collected.protectedRoots.empty() && firstError) throw *firstError;
    rootFolders_ = static_cast<std::uint32_t>(collected.folders.size());

    for (std::uint32_t r = 0; r < listings.size(); ++r) {
        const std::string& root = listings[r].first;
        for (const fs::DirectoryEntry& entry : listings[r].second) {
            throwIfStopped();
            if (entry.info.isSymlink()) continue;
            std::string url = fs::appendingPathComponent(root, entry.name);
            if (entry.info.isDirectory()) {
                std::string standardized = fs::standardizePath(url);
                if (standardized == libraryPath || isMediaLibraryPath(standardized, filter_.homePath) ||
                    filter_.policy.validateStandardized(standardized) || fs::hasPackageExtension(entry.name))
                    continue;
                subfolders.push_back({std::move(url), std::move(standardized)});
                continue;
            }
            const auto nameOffset = static_cast<std::uint32_t>(url.size() - entry.name.size());
            FileEntry file{url,
                           entry.info.logicalSize,
                           entry.info.creationDate,
                           entry.info.modificationDate,
                           entry.info.identity,
                           r,
                           nameOffset};
            switch (testFile(file, entry.info, collected.folders)) {
                case FileVerdict::keep:
                    file.url = collected.paths.add(file.url);
                    collected.entries.push_back(file);
                    break;
                case FileVerdict::cloud:
                    ++collected.skippedCloud;
                    break;
                case FileVerdict::skip:
                    break;
            }
        }
    }
    control_.addItems(static_cast<std::int64_t>(collected.entries.size()));

    std::vector<SubtreeScan> scans(subfolders.size());
    parallelFor(
        width, subfolders.size(),
        [&](std::size_t i) {
            scans[i] = walkSubtree(subfolders[i].url, subfolders[i].standardized);
            control_.addItems(static_cast<std::int64_t>(scans[i].entries.size()));
        },
        control_.stopToken());
    throwIfStopped();
    // Every walk's folders join one list; its entries stay where they are until the shared sizes are known.
    std::vector<std::vector<FileEntry>*> lists{&collected.entries};
    for (SubtreeScan& scan : scans) {
        collected.skippedCloud += scan.skippedCloud;
        std::move(scan.unreadable.begin(), scan.unreadable.end(), std::back_inserter(collected.unreadable));
        const auto offset = static_cast<std::uint32_t>(collected.folders.size());
        std::move(scan.folders.begin(), scan.folders.end(), std::back_inserter(collected.folders));
        scan.folders = {};
        collected.paths.takeFrom(scan.paths);
        for (FileEntry& entry : scan.entries) entry.folder += offset;
        lists.push_back(&scan.entries);
    }
    collected.entries = keepSharedSizes(lists, collected.folders);
    return collected;
}

// Sizes first, on small records rather than on the entries: only sizes held by two or more files go on
// to the path checks and the paths' order, and single files are never compared, so they are dropped here.
std::vector<DuplicateFinder::FileEntry> DuplicateFinder::keepSharedSizes(
    const std::vector<std::vector<FileEntry>*>& lists, const std::vector<Folder>& folders) const {
    struct Ref {
        std::uint64_t size;
        std::uint32_t list;
        std::uint32_t index;
    };
    std::vector<Ref> refs;
    std::size_t total = 0;
    for (const auto* list : lists) total += list->size();
    refs.reserve(total);
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const std::vector<FileEntry>& list = *lists[l];
        for (std::size_t i = 0; i < list.size(); ++i)
            refs.push_back({list[i].size, static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(i)});
    }
    // By size descending: a radix sort over the digits the largest size has, on the complemented sizes.
    {
        constexpr int kDigitBits = 11;
        constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
        std::uint64_t largest = 0;
        for (const Ref& ref : refs) largest = std::max(largest, ref.size);
        std::vector<Ref> sorted(refs.size());
        for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += kDigitBits) {
            std::vector<std::size_t> start(kDigits + 1, 0);
            for (const Ref& ref : refs) ++start[((~ref.size >> shift) & (kDigits - 1)) + 1];
            for (std::size_t d = 1; d <= kDigits; ++d) start[d] += start[d - 1];
            for (const Ref& ref : refs) sorted[start[(~ref.size >> shift) & (kDigits - 1)]++] = ref;
            refs.swap(sorted);
        }
    }
    auto entryOf = [&](const Ref& ref) -> const FileEntry& { return (*lists[ref.list])[ref.index]; };

    // The runs of shared sizes, in slices of about equal length for the workers.
    struct Run {
        std::size_t begin;
        std::size_t end;  // after the screen: the end of the files it kept
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < refs.size();) {
        std::size_t j = i + 1;
        while (j < refs.size() && refs[j].size == refs[i].size) ++j;
        if (j - i >= 2) runs.push_back({i, j});
        i = j;
    }
    constexpr std::size_t kEntriesPerTask = 256;
    std::vector<std::pair<std::size_t, std::size_t>> slices;  // ranges of runs
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (slices.empty() || runs[slices.back().first].begin + kEntriesPerTask <= runs[r].begin) {
            slices.emplace_back(r, r + 1);
        } else {
            slices.back().second = r + 1;
        }
    }
    // Each run screened by the policy, then put in path order (each path checked once rather than at
    // every comparison).
    parallelFor(
        maxConcurrentWalks, slices.size(),
        [&](std::size_t slice) {
            for (std::size_t r = slices[slice].first; r < slices[slice].second; ++r) {
                Run& run = runs[r];
                const auto first = refs.begin() + static_cast<std::ptrdiff_t>(run.begin);
                const auto kept =
                    std::remove_if(first, refs.begin() + static_cast<std::ptrdiff_t>(run.end),
                                   [&](const Ref& ref) { return refused(entryOf(ref), folders); });
                run.end = static_cast<std::size_t>(kept - refs.begin());
                if (run.end - run.begin < 2) continue;
                if (std::all_of(first, kept, [&](const Ref& ref) { return isAsciiPath(entryOf(ref).url); })) {
                    std::sort(first, kept,
                              [&](const Ref& a, const Ref& b) { return entryOf(a).url < entryOf(b).url; });
                } else {
                    std::sort(first, kept, [&](const Ref& a, const Ref& b) {
                        return pathPrecedes(entryOf(a).url, entryOf(b).url);
                    });
                }
            }
        },
        control_.stopToken());
    throwIfStopped();
    // The kept entries moved to their places, slice by slice.
    std::vector<std::size_t> placeOfRun(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t length = runs[r].end - runs[r].begin;
        placeOfRun[r + 1] = placeOfRun[r] + (length >= 2 ? length : 0);
    }
    std::vector<FileEntry> entries(placeOfRun.back());
    parallelFor(
        maxConcurrentWalks, slices.size(),
        [&](std::size_t slice) {
            for (std::size_t r = slices[slice].first; r < slices[slice].second; ++r) {
                if (runs[r].end - runs[r].begin < 2) continue;
                std::size_t place = placeOfRun[r];
                for (std::size_t k = runs[r].begin; k < runs[r].end; ++k)
                    entries[place++] = std::move((*lists[refs[k].list])[refs[k].index]);
            }
        },
        control_.stopToken());
    throwIfStopped();
    return entries;
}

DuplicateFinder::SubtreeScan DuplicateFinder::walkSubtree(const std::string& folder,
                                                          const std::string& standardizedFolder) const {
    const std::stop_token& stop = control_.stopToken();
    SubtreeScan scan;
    scan.folders.push_back({folder, standardizedFolder});
    // The folder whose entries come at each level: entries of level n lie in folderAtLevel[n - 1].
    std::vector<std::uint32_t> folderAtLevel{0};
    fs::DirectoryEnumerator walk(folder, {.skipHidden = true, .skipPackageContents = true},
                                 [&scan](const std::string& path, std::error_code error) {
                                     // An entry gone since it was listed was not left unread.
                                     if (error != std::errc::no_such_file_or_directory)
                                         scan.unreadable.push_back(path);
                                 });
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested()) break;
        if (entry->info.isSymlink()) continue;
        const auto level = static_cast<std::size_t>(entry->level);
        const std::uint32_t parent = folderAtLevel[level - 1];
        if (entry->info.isDirectory()) {
            // The walked paths are the folder's followed by plain names, so only the prefix needs
            // standardising.
            std::string standardized = standardizedFolder;
            standardized.append(entry->path, folder.size());
            if (isMediaLibraryPath(standardized, filter_.homePath) || policyRefuses(standardized)) {
                walk.skipDescendants();
                continue;
            }
            folderAtLevel.resize(level + 1);
            folderAtLevel[level] = static_cast<std::uint32_t>(scan.folders.size());
            scan.folders.push_back({entry->path, std::move(standardized)});
            continue;
        }
        const auto nameOffset = static_cast<std::uint32_t>(entry->path.size() - entry->name().size());
        FileEntry file{entry->path,
                       entry->info.logicalSize,
                       entry->info.creationDate,
                       entry->info.modificationDate,
                       entry->info.identity,
                       parent,
                       nameOffset};
        switch (testFile(file, entry->info, scan.folders)) {
            case FileVerdict::keep:
                file.url = scan.paths.add(file.url);
                scan.entries.push_back(file);
                break;
            case FileVerdict::cloud:
                ++scan.skippedCloud;
                break;
            case FileVerdict::skip:
                break;
        }
    }
    return scan;
}

DuplicateFinder::FileVerdict DuplicateFinder::testFile(const FileEntry& entry, const fs::EntryInfo& info,
                                                       const std::vector<Folder>& folders) const {
    if (!info.isRegularFile() || info.logicalSize < 1) return FileVerdict::skip;
    // A synchronised folder's placeholder occupies no blocks until its content is fetched; reading it would
    // download it.
    if (info.allocatedSize == 0 && entry.url.find("/Library/CloudStorage/") != std::string::npos)
        return refused(entry, folders) ? FileVerdict::skip : FileVerdict::cloud;
    return FileVerdict::keep;
}

bool DuplicateFinder::refused(const FileEntry& entry, const std::vector<Folder>& folders) const {
    std::string standardized;
    if (entry.folder < rootFolders_) {
        // A name directly in the root is standardised whole, as the root itself may not keep its form with
        // a name appended (a "/private" prefix is dropped only before something that exists without it).
        standardized = fs::standardizePath(entry.url);
    } else {
        const std::string& folder = folders[entry.folder].standardized;
        standardized.reserve(folder.size() + entry.url.size() - entry.nameOffset + 1);
        standardized = folder;
        standardized += '/';
        standardized.append(entry.url, entry.nameOffset);
    }
    return isMediaLibraryPath(standardized, filter_.homePath) || policyRefuses(standardized);
}

bool DuplicateFinder::policyRefuses(const std::string& standardized) const {
    // A path put together from a standardised folder and plain names is standardised too, unless it gained
    // a "/private/" prefix that standardising drops; only such a path is standardised again.
    if (standardized.starts_with("/private/")) return filter_.policy.validate(standardized).has_value();
    return filter_.policy.validateStandardized(standardized).has_value();
}

bool DuplicateFinder::refusesWholly(const std::string& standardized,
                                    const std::vector<fs::DirectoryEntry>& listed) const {
    if (!policyRefuses(standardized)) return false;
    return std::all_of(listed.begin(), listed.end(), [&](const fs::DirectoryEntry& entry) {
        // Links are never followed, so they hold nothing the scan would compare.
        return entry.info.isSymlink() || policyRefuses(fs::appendingPathComponent(standardized, entry.name));
    });
}

DuplicateFinder::SameSize DuplicateFinder::filesOf(const std::vector<FileEntry>& entries, std::size_t begin,
                                                   std::size_t end) {
    SameSize group{entries[begin].size, {}};
    // Most sizes are shared by a few names, which are cheaper to match one by one than through a table.
    constexpr std::size_t kFewNames = 16;
    if (end - begin <= kFewNames) {
        for (std::size_t i = begin; i < end; ++i) {
            auto same = std::find_if(group.files.begin(), group.files.end(), [&](const auto& names) {
                return names.front()->identifier == entries[i].identifier;
            });
            if (same != group.files.end()) {
                same->push_back(&entries[i]);
            } else {
                group.files.push_back({&entries[i]});
            }
        }
        return group;
    }
    std::unordered_map<fs::FileIdentity, std::size_t> index;
    for (std::size_t i = begin; i < end; ++i) {
        const auto [found, isNew] = index.try_emplace(entries[i].identifier, group.files.size());
        if (isNew) {
            group.files.push_back({&entries[i]});
        } else {
            group.files[found->second].push_back(&entries[i]);
        }
    }
    return group;
}

std::vector<const DuplicateFinder::FileEntry*> DuplicateFinder::namesOf(
    const SameSize& group, const std::vector<std::size_t>& files) {
    std::vector<const FileEntry*> names;
    for (std::size_t k : files) group.files[k].appendTo(names);
    // The entries lie in candidate order, so their addresses give it back.
    std::sort(names.begin(), names.end(), std::less<const FileEntry*>());
    return names;
}

std::vector<std::pair<Sha256Digest, std::vector<std::size_t>>> DuplicateFinder::sharedDigests(
    const Digests& digests) {
    std::map<Sha256Digest, std::vector<std::size_t>> byDigest;
    for (std::size_t k = 0; k < digests.size(); ++k) {
        if (digests[k]) byDigest[*digests[k]].push_back(k);
    }
    std::vector<std::pair<Sha256Digest, std::vector<std::size_t>>> shared;
    for (auto& [digest, members] : byDigest) {
        if (members.size() >= 2) shared.emplace_back(digest, std::move(members));
    }
    return shared;
}

DuplicateFinder::Digests DuplicateFinder::partialDigests(const std::vector<const FileEntry*>& entries) {
    const std::stop_token& stop = control_.stopToken();
    Digests digests(entries.size());
    const FileDigester::ReadReport report = [this](std::uint64_t bytes) {
        control_.addBytes(static_cast<std::int64_t>(bytes));
    };
    ReaderPool<FileDigester> digesters([] { return std::make_unique<FileDigester>(hashChunkSize); });
    // Two files at a time where two digests cost about as much as one.
    const std::size_t perTask = Sha256State::pairsAreCheap() ? 2 : 1;
    parallelFor(
        maxConcurrentHashes, (entries.size() + perTask - 1) / perTask,
        [&](std::size_t task) {
            const std::size_t i = task * perTask;
            const FileEntry& entry = *entries[i];
            const std::string path(entry.url);
            const FileDigester::Listed listed = listedOf(entry);
            digesters.with([&](FileDigester& digester) {
                if (i + 1 == entries.size() || perTask == 1) {
                    digests[i] = digester.partial(path, listed, partialHashLimit, stop, report);
                    return;
                }
                const FileEntry& other = *entries[i + 1];
                const std::string otherPath(other.url);
                const FileDigester::Listed otherListed = listedOf(other);
                std::tie(digests[i], digests[i + 1]) = digester.partialPair(
                    {path, listed}, {otherPath, otherListed}, partialHashLimit, stop, report);
            });
        },
        stop);
    throwIfStopped();
    return digests;
}

std::vector<DuplicateFinder::DigestBuckets> DuplicateFinder::compareContents(
    const std::vector<SameSize>& groups) {
    const std::stop_token& stop = control_.stopToken();
    struct Work {
        std::size_t group;
        std::optional<std::size_t> file;  // one file digested alone, or the whole group side by side
        std::uint64_t bytes;
        // A second group compared side by side together with it, or a second file digested together with
        // it (in its own group).
        std::optional<std::size_t> partner;
        std::optional<std::size_t> partnerFile;
    };
    std::vector<Work> work;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t count = groups[g].files.size();
        if (count <= ContentComparer::maxFiles) {
            work.push_back({g, std::nullopt, groups[g].size * count, std::nullopt, std::nullopt});
        } else {
            for (std::size_t k = 0; k < count; ++k)
                work.push_back({g, k, groups[g].size, std::nullopt, std::nullopt});
        }
    }
    // The largest work first, so that no worker is left with a big file at the end.
    std::stable_sort(work.begin(), work.end(),
                     [](const Work& a, const Work& b) { return a.bytes > b.bytes; });
    // Where two digests cost about as much as one, groups of similar work are compared in pairs, and files
    // digested alone are digested in pairs.
    if (Sha256State::pairsAreCheap()) {
        std::vector<Work> paired;
        std::optional<std::size_t> waitingGroup;  // a side-by-side group without a partner yet, in `paired`
        std::optional<std::size_t> waitingFile;   // a file digested alone without a partner yet, in `paired`
        for (const Work& item : work) {
            std::optional<std::size_t>& waiting = item.file ? waitingFile : waitingGroup;
            if (!waiting) {
                waiting = paired.size();
                paired.push_back(item);
                continue;
            }
            Work& first = paired[*waiting];
            first.partner = item.group;
            first.partnerFile = item.file;
            first.bytes += item.bytes;
            waiting.reset();
        }
        work = std::move(paired);
    }

    std::vector<std::optional<std::vector<ContentComparer::Identical>>> compared(groups.size());
    std::vector<Digests> digested(groups.size());
    for (const Work& item : work) {
        if (!item.file) continue;
        digested[item.group].resize(groups[item.group].files.size());
        if (item.partnerFile) digested[*item.partner].resize(groups[*item.partner].files.size());
    }
    const ContentComparer::WorkReport report = [this](std::uint64_t bytes) {
        control_.addBytes(static_cast<std::int64_t>(bytes));
    };
    ReaderPool<FileDigester> digesters([] { return std::make_unique<FileDigester>(hashChunkSize); });
    ReaderPool<ContentComparer> comparers(
        [] { return std::make_unique<ContentComparer>(hashChunkSize, partialHashLimit); });
    auto filesOfGroup = [&](std::size_t g) {
        std::vector<ContentComparer::File> files;
        for (const auto& names : groups[g].files)
            files.push_back({std::string(names.front()->url), listedOf(*names.front())});
        return files;
    };
    parallelFor(
        maxConcurrentHashes, work.size(),
        [&](std::size_t i) {
            const Work& item = work[i];
            const SameSize& group = groups[item.group];
            if (item.file) {
                const FileEntry& entry = *group.files[*item.file].front();
                const std::string path(entry.url);
                const FileDigester::Listed listed = listedOf(entry);
                digesters.with([&](FileDigester& digester) {
                    if (!item.partnerFile) {
                        digested[item.group][*item.file] = digester.full(path, listed, stop, report);
                        return;
                    }
                    const SameSize& otherGroup = groups[*item.partner];
                    const FileEntry& other = *otherGroup.files[*item.partnerFile].front();
                    const std::string otherPath(other.url);
                    const FileDigester::Listed otherListed = listedOf(other);
                    std::tie(digested[item.group][*item.file], digested[*item.partner][*item.partnerFile]) =
                        digester.fullPair({path, listed}, {otherPath, otherListed}, stop, report);
                });
                return;
            }
            const std::vector<ContentComparer::File> files = filesOfGroup(item.group);
            comparers.with([&](ContentComparer& comparer) {
                if (!item.partner) {
                    compared[item.group] = comparer.compare(files, stop, report);
                    return;
                }
                if (auto both = comparer.comparePair(files, filesOfGroup(*item.partner), stop, report)) {
                    compared[item.group] = std::move(both->first);
                    compared[*item.partner] = std::move(both->second);
                }
            });
        },
        stop);
    throwIfStopped();

    std::vector<DigestBuckets> result(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (compared[g]) {
            for (const ContentComparer::Identical& same : *compared[g])
                result[g].emplace_back(same.digest, namesOf(groups[g], same.members));
        } else {
            for (const auto& [digest, members] : sharedDigests(digested[g]))
                result[g].emplace_back(digest, namesOf(groups[g], members));
        }
    }
    return result;
}

void DuplicateFinder::appendGroups(const DigestBuckets& byDigest, std::uint64_t size,
                                   std::vector<DuplicateGroup>& groups) {
    for (const auto& [digest, entries] : byDigest) {
        std::vector<const FileEntry*> kept;
        for (const FileEntry* entry : entries) {
            const bool linked = std::any_of(kept.begin(), kept.end(), [&](const FileEntry* other) {
                return other->identifier == entry->identifier;
            });
            if (!linked) kept.push_back(entry);
        }
        if (kept.size() < 2) continue;
        DuplicateGroup group;
        group.hexHash = hexString(digest);
        group.sizeInBytes = static_cast<std::int64_t>(size);
        for (const FileEntry* entry : kept) {
            DuplicateFile file;
            file.url = std::string(entry->url);
            file.sizeInBytes = static_cast<std::int64_t>(entry->size);
            file.createdAt = entry->createdAt;
            file.modifiedAt = entry->modifiedAt;
            // What the listing saw, which every read of the file was checked against when it was opened.
            if (entry->modifiedAt)
                file.identity = fs::EntryIdentity(entry->identifier, fs::EntryKind::regular,
                                                  fs::ContentStamp{entry->size, *entry->modifiedAt});
            group.files.push_back(std::move(file));
        }
        std::sort(group.files.begin(), group.files.end(),
                  [](const DuplicateFile& a, const DuplicateFile& b) { return pathPrecedes(a.url, b.url); });
        groups.push_back(std::move(group));
    }
}

}  // namespace novra
