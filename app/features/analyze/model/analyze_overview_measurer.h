#pragma once
// Measures the analyzer's overview roots off the main thread. A root that lies inside another (the user's
// Library inside the home folder) is walked once: the inner root first, then the outer one without it, its
// size being the sum of both. Sizes younger than the cache's time to live are taken from the cache; a walk
// also leaves there the sizes of the folders directly inside its root and of every folder inside a folder
// of at least kKeptFolders.entriesInParent entries, so that opening any of those does not walk it again.
//
// Each root's walk counts its running total in a ScanProgress of its own (engines never call back), which
// the caller samples; finished sizes are handed to a sink on the measuring thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/engines/analyzer/directory_size_cache.h"
#include "app/engines/scan_control.h"
#include "app/engines/sizer/fast_directory_sizer.h"

namespace novra {

class AnalyzeOverviewMeasurer {
public:
    // One message from a measurement to the model.
    struct Update {
        enum class Kind { partial, final, skippedMediaLibraries };
        Kind kind = Kind::final;
        std::string url;                    // empty for skippedMediaLibraries
        std::optional<std::int64_t> bytes;  // partial: the running total; final: absent when not measured

        friend bool operator==(const Update&, const Update&) = default;
    };

    // The folders a walk keeps in the cache besides those directly inside its root: every folder whose
    // parent holds 1,000 entries or more below it, at most 100,000 of them per root, the fullest first
    // (about 200 bytes each in the cache with a path of 80 characters: at most some 20 MB a root). A folder
    // not kept (it lies in one of fewer than 1,000 entries, or beyond the cap) is walked again when it is
    // listed.
    static constexpr FolderKeeping kKeptFolders{.entriesInParent = 1000, .maxFolders = 100000};

    // What one worker measures: a root on its own, or the nested pair (inner root first).
    struct Job {
        std::string url;                   // the root, or the outer root of the pair
        std::optional<std::string> inner;  // the pair's inner root

        friend bool operator==(const Job&, const Job&) = default;
    };

    // What one walk found: the folder's result and, when the walk gives them, the results of folders below
    // it, which go to the cache so that opening one of them, or the folder, need not walk them again.
    struct Walk {
        Walk(ScanResult<DirectorySizeResult> walked, ChildFolderSizes children = {})
            : result(std::move(walked)), children(std::move(children)) {}
        ScanResult<DirectorySizeResult> result;
        ChildFolderSizes children;
    };

    // Walks one folder (FastDirectorySizer::measureWithFolders with kKeptFolders unless a test gives its
    // own).
    using Measure = std::function<Walk(const std::string& url, const std::optional<std::string>& excluding,
                                       std::string_view homePath, ScanControl control)>;
    // Whether this process may read the root (a missing root may not).
    using Readable = std::function<bool(const std::string& url)>;

    // The running total of one root while it is walked: the walk's byte counter plus what is already
    // known of it (the inner root's size, for the outer root of the pair).
    struct RootProgress {
        ScanProgress walk;
        std::atomic<std::int64_t> offset{0};
        std::atomic<bool> walking{false};
        std::int64_t runningTotal() const { return walk.snapshot().bytes + offset.load(); }
    };
    using ProgressByRoot = std::unordered_map<std::string, std::shared_ptr<RootProgress>>;

    // The jobs for `urls` in order: one per root, but the first pair (outer, inner) found, by standardised
    // paths, in one job placed last; later nested roots are measured on their own.
    static std::vector<Job> jobs(const std::vector<std::string>& urls);

    // Measures one job and hands each final size (and a skipped-media-library mark first, when one was
    // met) to `sink`, on this thread. `progress` holds a counter for each of the job's roots.
    static void run(const Job& job, const std::shared_ptr<DirectorySizeCache>& cache,
                    const std::string& homePath, const Measure& measure, const Readable& readable,
                    const ProgressByRoot& progress, std::stop_token stop,
                    const std::function<void(Update)>& sink);

    static Measure fastMeasure();
    static Readable accessReadable();
};

}  // namespace novra
