#include "app/engines/duplicates/duplicate_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <map>
#include <thread>
#include <unordered_map>
#include <utility>

#include "app/core/home/real_home.h"
#include "app/engines/duplicates/content_comparer.h"
#include "app/engines/duplicates/path_order.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// Runs items 0..count−1 on min(count, width) threads, the calling thread being one of them. Each thread
// gets its own worker from `makeWorker` (its buffers live as long as the thread) and claims items in
// order. The first exception of any thread stops the others from claiming more and is rethrown here.
template <typename MakeWorker>
void runWorkers(std::size_t count, std::size_t width, const MakeWorker& makeWorker) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto loop = [&] {
        try {
            auto worker = makeWorker();
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) worker(i);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
            next.store(count, std::memory_order_relaxed);
        }
    };
    const std::size_t threads = std::min(count, std::max<std::size_t>(width, 1));
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t k = 1; k < threads; ++k) helpers.emplace_back(loop);
        loop();
    }
    if (failure) std::rethrow_exception(failure);
}

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace

DuplicateFinder::DuplicateFinder(DuplicateScanFilter filter) : filter_(std::move(filter)) {}

DuplicateFinder::Result DuplicateFinder::findDuplicates(const std::string& root, ProgressHandler onProgress,
                                                        std::stop_token stop) {
    std::lock_guard scan(scanMutex_);
    throwIfStopped(stop);
    {
        std::lock_guard lock(progressMutex_);
        onProgress_ = std::move(onProgress);
        collectedCount_ = 0;
        lastReportedFraction_.store(-1.0, std::memory_order_relaxed);
    }
    hashedBytes_.store(0, std::memory_order_relaxed);

    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw FileReadError(FileReadError::Code::noSuchFile, root);
    if (::access(root.c_str(), R_OK) != 0) throw FileReadError(FileReadError::Code::noPermission, root);

    Collected collected = collectFiles(root, maxConcurrentWalks, stop);

    // Only sizes held by two or more names are read at all. The work estimate counts each name's size, and
    // both ends once more for files of sizes shared so widely that they are digested by their ends first.
    // Names of one hard-linked file are read once; the others count as done from the start.
    std::vector<SameSize> sideBySide;
    std::vector<SameSize> wide;
    std::uint64_t estimate = 0;
    std::uint64_t doneWithoutReading = 0;
    for (std::size_t i = 0; i < collected.entries.size();) {
        std::size_t j = i + 1;
        while (j < collected.entries.size() && collected.entries[j].size == collected.entries[i].size) ++j;
        if (j - i >= 2) {
            SameSize group = filesOf(collected.entries, i, j);
            const std::uint64_t size = group.size;
            estimate += size * (j - i);
            doneWithoutReading += size * (j - i - group.files.size());
            if (group.files.size() < 2) {
                doneWithoutReading += size;
            } else if (group.files.size() <= ContentComparer::maxFiles) {
                sideBySide.push_back(std::move(group));
            } else {
                if (size > partialHashLimit)
                    estimate += std::min(size, 2 * partialHashLimit) * group.files.size();
                wide.push_back(std::move(group));
            }
        }
        i = j;
    }
    totalHashBytes_.store(std::max<std::uint64_t>(estimate, 1), std::memory_order_relaxed);
    hashedBytes_.fetch_add(doneWithoutReading, std::memory_order_relaxed);

    std::vector<std::pair<std::uint64_t, DigestBuckets>> confirmed;
    std::vector<const FileEntry*> wideFiles;
    for (const SameSize& group : wide) {
        for (const auto& names : group.files) wideFiles.push_back(names.front());
    }
    const Digests partial = partialDigests(wideFiles, stop);
    std::size_t next = 0;
    for (const SameSize& group : wide) {
        throwIfStopped(stop);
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
                sideBySide.push_back(std::move(agreeing));
            }
        }
        if (group.size > partialHashLimit) reportHashedBytes(group.size * filesLeft);  // never read whole
        if (!buckets.empty()) confirmed.emplace_back(group.size, std::move(buckets));
    }

    const std::vector<DigestBuckets> compared = compareContents(sideBySide, stop);

    Result result;
    for (auto& [size, buckets] : confirmed) {
        throwIfStopped(stop);
        appendGroups(buckets, size, result.groups);
    }
    for (std::size_t i = 0; i < sideBySide.size(); ++i) {
        throwIfStopped(stop);
        appendGroups(compared[i], sideBySide[i].size, result.groups);
    }
    std::sort(result.groups.begin(), result.groups.end(),
              [](const DuplicateGroup& a, const DuplicateGroup& b) {
                  if (a.wastedBytes() != b.wastedBytes()) return a.wastedBytes() > b.wastedBytes();
                  if (a.sizeInBytes != b.sizeInBytes) return a.sizeInBytes > b.sizeInBytes;
                  return a.hexHash < b.hexHash;
              });
    result.skippedCloud = collected.skippedCloud;
    {
        std::lock_guard lock(progressMutex_);
        onProgress_ = nullptr;
    }
    return result;
}

DuplicateFinder::Collected DuplicateFinder::collectFiles(const std::string& root, std::size_t width,
                                                         const std::stop_token& stop) {
    // The root may be reached through a link; everything below it is read without following any.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw FileReadError(FileReadError::Code::noPermission, root);
    std::vector<fs::DirectoryEntry> listed;
    std::error_code error;
    const bool complete = fs::readDirectoryAt(
        fd, true,
        [&](std::string_view name, const fs::EntryInfo& info) {
            listed.push_back({std::string(name), info});
        },
        {}, error);
    ::close(fd);
    if (!complete) throw FileReadError(FileReadError::Code::noPermission, root);
    std::sort(listed.begin(), listed.end(), [](const fs::DirectoryEntry& a, const fs::DirectoryEntry& b) {
        return pathPrecedes(a.name, b.name);
    });

    const std::string libraryPath =
        fs::standardizePath(fs::appendingPathComponent(realHomeDirectoryPath(), "Library"));
    struct Subfolder {
        std::string url;
        std::string standardized;
    };
    std::vector<Subfolder> subfolders;
    Collected collected;
    for (const fs::DirectoryEntry& entry : listed) {
        throwIfStopped(stop);
        if (entry.info.isSymlink()) continue;
        std::string url = fs::appendingPathComponent(root, entry.name);
        std::string standardized = fs::standardizePath(url);
        if (entry.info.isDirectory()) {
            if (standardized == libraryPath || isMediaLibraryPath(standardized, filter_.homePath) ||
                filter_.policy.validate(standardized) || fs::hasPackageExtension(entry.name))
                continue;
            subfolders.push_back({std::move(url), std::move(standardized)});
            continue;
        }
        switch (testFile(url, standardized, entry.info)) {
            case FileVerdict::keep:
                collected.entries.push_back({std::move(url), entry.info.logicalSize, entry.info.creationDate,
                                             entry.info.modificationDate, entry.info.identity});
                break;
            case FileVerdict::cloud:
                ++collected.skippedCloud;
                break;
            case FileVerdict::skip:
                break;
        }
    }
    reportCollected(static_cast<std::int64_t>(collected.entries.size()));

    std::vector<SubtreeScan> scans(subfolders.size());
    runWorkers(subfolders.size(), width, [&] {
        return [&](std::size_t i) {
            scans[i] = walkSubtree(subfolders[i].url, subfolders[i].standardized, stop);
            reportCollected(static_cast<std::int64_t>(scans[i].entries.size()));
        };
    });
    throwIfStopped(stop);
    for (SubtreeScan& scan : scans) {
        collected.skippedCloud += scan.skippedCloud;
        std::move(scan.entries.begin(), scan.entries.end(), std::back_inserter(collected.entries));
        scan.entries = {};
    }

    // Sizes first (cheap), then paths only where a size is shared: single files are never compared.
    std::vector<FileEntry>& entries = collected.entries;
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.size > b.size; });
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i + 1;
        while (j < entries.size() && entries[j].size == entries[i].size) ++j;
        if (j - i >= 2) {
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(i),
                      entries.begin() + static_cast<std::ptrdiff_t>(j),
                      [](const FileEntry& a, const FileEntry& b) { return pathPrecedes(a.url, b.url); });
        }
        i = j;
    }
    return collected;
}

DuplicateFinder::SubtreeScan DuplicateFinder::walkSubtree(const std::string& folder,
                                                          const std::string& standardizedFolder,
                                                          const std::stop_token& stop) const {
    SubtreeScan scan;
    fs::DirectoryEnumerator walk(folder, {.skipHidden = true, .skipPackageContents = true});
    std::string standardized;
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested()) break;
        if (entry->info.isSymlink()) continue;
        // The walked paths are the folder's followed by plain names, so only the prefix needs standardising.
        standardized.assign(standardizedFolder);
        standardized.append(entry->path, folder.size());
        if (entry->info.isDirectory()) {
            if (isMediaLibraryPath(standardized, filter_.homePath) || filter_.policy.validate(standardized))
                walk.skipDescendants();
            continue;
        }
        switch (testFile(entry->path, standardized, entry->info)) {
            case FileVerdict::keep:
                scan.entries.push_back({entry->path, entry->info.logicalSize, entry->info.creationDate,
                                        entry->info.modificationDate, entry->info.identity});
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

DuplicateFinder::FileVerdict DuplicateFinder::testFile(const std::string& url, std::string_view standardized,
                                                       const fs::EntryInfo& info) const {
    if (!info.isRegularFile() || info.logicalSize < 1) return FileVerdict::skip;
    if (isMediaLibraryPath(standardized, filter_.homePath) || filter_.policy.validate(standardized))
        return FileVerdict::skip;
    // A synchronised folder's placeholder occupies no blocks until its content is fetched; reading it would
    // download it.
    if (info.allocatedSize == 0 && url.find("/Library/CloudStorage/") != std::string::npos)
        return FileVerdict::cloud;
    return FileVerdict::keep;
}

DuplicateFinder::SameSize DuplicateFinder::filesOf(const std::vector<FileEntry>& entries, std::size_t begin,
                                                   std::size_t end) {
    SameSize group{entries[begin].size, {}};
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
    for (std::size_t k : files) names.insert(names.end(), group.files[k].begin(), group.files[k].end());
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

DuplicateFinder::Digests DuplicateFinder::partialDigests(const std::vector<const FileEntry*>& entries,
                                                         const std::stop_token& stop) {
    Digests digests(entries.size());
    const FileDigester::ReadReport report = [this](std::uint64_t bytes) { reportHashedBytes(bytes); };
    runWorkers(entries.size(), maxConcurrentHashes, [&] {
        return [&, digester = std::make_shared<FileDigester>(hashChunkSize)](std::size_t i) {
            if (stop.stop_requested()) return;
            const FileEntry& entry = *entries[i];
            digests[i] =
                digester->partial(entry.url, {entry.identifier, entry.size}, partialHashLimit, stop, report);
        };
    });
    throwIfStopped(stop);
    return digests;
}

std::vector<DuplicateFinder::DigestBuckets> DuplicateFinder::compareContents(
    const std::vector<SameSize>& groups, const std::stop_token& stop) {
    struct Work {
        std::size_t group;
        std::optional<std::size_t> file;  // one file digested alone, or the whole group side by side
        std::uint64_t bytes;
    };
    std::vector<Work> work;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t count = groups[g].files.size();
        if (count <= ContentComparer::maxFiles) {
            work.push_back({g, std::nullopt, groups[g].size * count});
        } else {
            for (std::size_t k = 0; k < count; ++k) work.push_back({g, k, groups[g].size});
        }
    }
    // The largest work first, so that no worker is left with a big file at the end.
    std::stable_sort(work.begin(), work.end(),
                     [](const Work& a, const Work& b) { return a.bytes > b.bytes; });

    std::vector<std::optional<std::vector<ContentComparer::Identical>>> compared(groups.size());
    std::vector<Digests> digested(groups.size());
    for (const Work& item : work) {
        if (item.file) digested[item.group].resize(groups[item.group].files.size());
    }
    const ContentComparer::WorkReport report = [this](std::uint64_t bytes) { reportHashedBytes(bytes); };
    runWorkers(work.size(), maxConcurrentHashes, [&] {
        return [&, comparer = std::make_shared<ContentComparer>(hashChunkSize, partialHashLimit),
                digester = std::make_shared<FileDigester>(hashChunkSize)](std::size_t i) {
            if (stop.stop_requested()) return;
            const Work& item = work[i];
            const SameSize& group = groups[item.group];
            if (item.file) {
                const FileEntry& entry = *group.files[*item.file].front();
                digested[item.group][*item.file] =
                    digester->full(entry.url, {entry.identifier, group.size}, stop, report);
                return;
            }
            std::vector<ContentComparer::File> files;
            for (const auto& names : group.files)
                files.push_back({names.front()->url, {names.front()->identifier, group.size}});
            compared[item.group] = comparer->compare(files, stop, report);
        };
    });
    throwIfStopped(stop);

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
            file.url = entry->url;
            file.sizeInBytes = static_cast<std::int64_t>(entry->size);
            file.createdAt = entry->createdAt;
            file.modifiedAt = entry->modifiedAt;
            group.files.push_back(std::move(file));
        }
        std::sort(group.files.begin(), group.files.end(),
                  [](const DuplicateFile& a, const DuplicateFile& b) { return pathPrecedes(a.url, b.url); });
        groups.push_back(std::move(group));
    }
}

void DuplicateFinder::reportHashedBytes(std::uint64_t count) {
    const std::uint64_t done = hashedBytes_.fetch_add(count, std::memory_order_relaxed) + count;
    const double total =
        static_cast<double>(std::max<std::uint64_t>(totalHashBytes_.load(std::memory_order_relaxed), 1));
    const double fraction = std::min(1.0, static_cast<double>(done) / total);
    // Most reads move the fraction by less than a step; they leave without taking the lock.
    if (fraction < 1.0 && fraction - lastReportedFraction_.load(std::memory_order_relaxed) < 0.005) return;
    std::lock_guard lock(progressMutex_);
    if (fraction < 1.0 && fraction - lastReportedFraction_.load(std::memory_order_relaxed) < 0.005) return;
    lastReportedFraction_.store(fraction, std::memory_order_relaxed);
    if (onProgress_) onProgress_(DuplicateScanProgress::comparing(fraction));
}

void DuplicateFinder::reportCollected(std::int64_t added) {
    std::lock_guard lock(progressMutex_);
    collectedCount_ += added;
    if (onProgress_) onProgress_(DuplicateScanProgress::collecting(collectedCount_));
}

}  // namespace novra
