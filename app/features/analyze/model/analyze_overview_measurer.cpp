/*
 * Turns a list of root folders into measuring jobs and runs one job at a time on the caller's
 * thread. For a root that is readable, a run asks the cache first and walks the folder on a miss,
 * then stores the result and hands it to the sink. A nested pair goes through the same steps
 * twice, the inner root before the outer, because the outer walk leaves the inner folder out and
 * needs its size to complete the sum. The cache, the stop token and the progress counters are
 * shared with the caller, and a requested stop keeps new sizes out of the cache.
 */
#include "app/features/analyze/model/analyze_overview_measurer.h"

#include <unistd.h>

#include <utility>

#include "platform/fs/path_rules.h"

namespace novra {

namespace {

using AnalyzeOverviewMeasurerUpdate = AnalyzeOverviewMeasurer::Update;
using RootProgress = AnalyzeOverviewMeasurer::RootProgress;

// Absent bytes mean the root has no size, for instance after a stopped walk. That differs from an
// absent RootSize, which stands for an unreadable root or a cache miss.
struct RootSize {
    std::optional<std::int64_t> bytes;
    bool skippedMediaLibrary = false;
};

// The pointer is borrowed from the map, which has to outlive the walk. A root without a counter
// gives null, and its walk then runs uncounted.
RootProgress* progressOf(const AnalyzeOverviewMeasurer::ProgressByRoot& progress, const std::string& url) {
    const auto found = progress.find(url);
    return found == progress.end() ? nullptr : found->second.get();
}

// One walk, counted in the root's progress while it runs. The sizes of the folders it kept go to the
// cache, unless the walk was stopped.
RootSize walkRoot(const std::string& url, const std::optional<std::string>& excluding,
                  const std::string& homePath, const AnalyzeOverviewMeasurer::Measure& measure,
                  const std::shared_ptr<DirectorySizeCache>& cache, RootProgress* progress,
                  const std::stop_token& stop) {
    if (progress) progress->walking.store(true);
    const AnalyzeOverviewMeasurer::Walk walked =
        measure(url, excluding, homePath, ScanControl(stop, progress ? &progress->walk : nullptr));
    if (progress) progress->walking.store(false);
    // A stopped walk may have seen just part of a folder, so its child sizes are dropped. Asking
    // the token as well catches a stop that arrives after the walk has returned.
    if (cache && !walked.result.stopped && !stop.stop_requested()) {
        cache->storeBelow(url, walked.children);
    }
    // The bytes counted before a stop are a partial total, so they are discarded rather than
    // passed on as the root's size.
    return {walked.result.stopped ? std::nullopt : walked.result.value.bytes,
            walked.result.value.skippedMediaLibrary};
}

// An entry whose bytes are absent still counts as a hit, so such a root is not walked again while
// the entry is served.
std::optional<RootSize> cached(const std::shared_ptr<DirectorySizeCache>& cache, const std::string& url) {
    if (!cache) return std::nullopt;
    const std::optional<DirectorySizeResult> found = cache->lookup(url);
    if (!found) return std::nullopt;
    return RootSize{found->bytes, found->skippedMediaLibrary};
}

void keep(const std::shared_ptr<DirectorySizeCache>& cache, const RootSize& size, const std::string& url,
          const std::stop_token& stop) {
    if (cache && !stop.stop_requested()) cache->store({size.bytes, size.skippedMediaLibrary}, url);
}

void report(const std::string& url, const RootSize& size,
            const std::function<void(AnalyzeOverviewMeasurerUpdate)>& sink) {
    // The flag is kept in the cache with the size, so the mark is also sent when no walk took
    // place.
    if (size.skippedMediaLibrary)
        sink({AnalyzeOverviewMeasurerUpdate::Kind::skippedMediaLibraries, {}, std::nullopt});
    sink({AnalyzeOverviewMeasurerUpdate::Kind::final, url, size.bytes});
}

// A root on its own; none when it is not readable (reported as such).
std::optional<RootSize> measureAlone(const std::string& url, const std::shared_ptr<DirectorySizeCache>& cache,
                                     const std::string& homePath,
                                     const AnalyzeOverviewMeasurer::Measure& measure,
                                     const AnalyzeOverviewMeasurer::Readable& readable,
                                     const AnalyzeOverviewMeasurer::ProgressByRoot& progress,
                                     const std::stop_token& stop,
                                     const std::function<void(AnalyzeOverviewMeasurerUpdate)>& sink) {
    // Asked before the cache, so a root that can't be read now is reported without a size even if
    // an earlier one is still stored.
    if (!readable(url)) {
        sink({AnalyzeOverviewMeasurerUpdate::Kind::final, url, std::nullopt});
        return std::nullopt;
    }
    std::optional<RootSize> size = cached(cache, url);
    if (!size) {
        size = walkRoot(url, std::nullopt, homePath, measure, cache, progressOf(progress, url), stop);
        keep(cache, *size, url, stop);
    }
    report(url, *size, sink);
    return size;
}

}  // namespace

// The search takes outer candidates in list order, then inner ones in list order, and stops at the
// first match. With /a, /a/b and /a/c the pair is /a with /a/b, while /a/c gets a job of its own.
std::vector<AnalyzeOverviewMeasurer::Job> AnalyzeOverviewMeasurer::jobs(
    const std::vector<std::string>& urls) {
    std::optional<std::pair<std::string, std::string>> pair;
    for (const std::string& outer : urls) {
        const std::string outerPath = fs::standardizePath(outer);
        for (const std::string& inner : urls) {
            if (inner == outer) continue;
            // The added slash makes the match end at a folder boundary: /ab does not start with
            // /a/, so it is not taken as lying inside /a.
            if (fs::standardizePath(inner).starts_with(outerPath + "/")) {
                pair.emplace(outer, inner);
                break;
            }
        }
        if (pair) break;
    }
    std::vector<Job> jobs;
    for (const std::string& url : urls) {
        if (pair && (url == pair->first || url == pair->second)) continue;
        jobs.push_back({url, std::nullopt});
    }
    if (pair) jobs.push_back({pair->first, pair->second});
    return jobs;
}

void AnalyzeOverviewMeasurer::run(const Job& job, const std::shared_ptr<DirectorySizeCache>& cache,
                                  const std::string& homePath, const Measure& measure,
                                  const Readable& readable, const ProgressByRoot& progress,
                                  std::stop_token stop,
                                  const std::function<void(AnalyzeOverviewMeasurerUpdate)>& sink) {
    if (!job.inner) {
        measureAlone(job.url, cache, homePath, measure, readable, progress, stop, sink);
        return;
    }
    const std::optional<RootSize> inner =
        measureAlone(*job.inner, cache, homePath, measure, readable, progress, stop, sink);
    // The inner size may be missing because the root was unreadable or its walk gave none. The
    // outer root is then walked whole, since excluding a folder of unknown size would leave its
    // bytes out of the total unnoticed.
    const bool innerKnown = inner && inner->bytes;
    const std::int64_t innerBytes = innerKnown ? *inner->bytes : 0;

    if (!readable(job.url)) {
        sink({AnalyzeOverviewMeasurerUpdate::Kind::final, job.url, std::nullopt});
        return;
    }
    std::optional<RootSize> outer = cached(cache, job.url);
    if (!outer) {
        RootProgress* counter = progressOf(progress, job.url);
        // Set before the walk raises its walking flag, so a reader that sees the flag also gets
        // the inner bytes. With 3000 known and 500 counted so far, the running total is 3500.
        if (counter) counter->offset.store(innerBytes);
        if (innerKnown) {
            const RootSize rest = walkRoot(job.url, *job.inner, homePath, measure, cache, counter, stop);
            // The walk gave the bytes outside the inner root, so 7000 plus an inner 3000 makes
            // 10000. If the walk has no size the sum stays absent, as the inner bytes alone would
            // pass for the whole.
            outer =
                RootSize{rest.bytes ? std::optional<std::int64_t>(*rest.bytes + innerBytes) : std::nullopt,
                         rest.skippedMediaLibrary};
        } else {
            outer = walkRoot(job.url, std::nullopt, homePath, measure, cache, counter, stop);
        }
        // What is stored is the full sum, which is why a later cache hit is reported without
        // adding the inner size again.
        keep(cache, *outer, job.url, stop);
    }
    report(job.url, *outer, sink);
}

AnalyzeOverviewMeasurer::Measure AnalyzeOverviewMeasurer::fastMeasure() {
    return [](const std::string& url, const std::optional<std::string>& excluding, std::string_view homePath,
              ScanControl control) {
        // Filled by the walk through a reference, so it may be moved into the result only after
        // the call has returned.
        ChildFolderSizes children;
        ScanResult<DirectorySizeResult> walked = FastDirectorySizer::measureWithFolders(
            url, excluding, homePath, kKeptFolders, children, std::move(control));
        return Walk(std::move(walked), std::move(children));
    };
}

AnalyzeOverviewMeasurer::Readable AnalyzeOverviewMeasurer::accessReadable() {
    // The system checks against the process's real user and group IDs, and any failure, a missing
    // path included, counts as not readable.
    return [](const std::string& url) { return ::access(url.c_str(), R_OK) == 0; };
}

}  // namespace novra
