#include "app/finders/photos/photo_library_analyzer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <thread>
#include <unordered_set>

#include "app/core/photos/laplacian_variance.h"
#include "app/engines/sizer/helper_pool.h"

namespace novra {

namespace {

struct WindowEntry {
    std::int64_t sampleIndex;
    std::shared_ptr<const PhotoFeaturePrint> print;
};

// What the helpers find out about one photo before it takes its place in creation order.
struct Prepared {
    bool hasImage = false;
    std::shared_ptr<const PhotoFeaturePrint> print;
    std::optional<PhotoAesthetics> aesthetics;
    double sharpness = 0;
    std::optional<std::string> digest;          // only for photos whose byte size another photo shares
    std::optional<fs::EntryIdentity> identity;  // the file as it was opened for decoding
};

// One photo's comparisons with the window as it stood when the photo took its place.
struct Comparison {
    std::int64_t sampleIndex;
    std::shared_ptr<const PhotoFeaturePrint> print;
    std::vector<WindowEntry> window;  // oldest first
    std::vector<PhotoEdge> edges;
};

// The work of one run, shared by the calling thread and the helpers under one lock. Photos of the open
// batch are read by whichever thread is free; each read photo takes its place in creation order as soon as
// all photos before it have theirs, and its comparisons become work of their own, done before any further
// read, so that prints leave memory as the window moves on. A batch's progress is reported when its last
// photo has its place, and only then is the next batch opened: a stop in the report reads no photo more.
struct Pipeline {
    std::mutex lock;
    std::condition_variable changed;
    std::int64_t batchStart = 0;
    std::int64_t batchEnd = 0;
    std::vector<std::int64_t> readOrder;  // the open batch's photos, largest file first
    std::size_t nextRead = 0;             // in readOrder
    std::int64_t placed = 0;              // photos that have their place, in creation order
    std::vector<Prepared> prepared;       // the open batch's photos, by offset from batchStart
    std::vector<bool> ready;
    std::deque<Comparison> comparisons;  // every comparison of the run, in creation order of the photos
    std::deque<Comparison*> waiting;     // comparisons no thread has taken yet
    std::size_t comparing = 0;           // comparisons taken and not yet done
    bool allPlaced = false;
    bool stopping = false;  // a checkpoint saw a stop request: every thread ends
    int running = 0;        // helpers inside work()

    bool finished() const { return stopping || (allPlaced && waiting.empty() && comparing == 0); }
};

}  // namespace

PhotoLibraryAnalyzer::PhotoLibraryAnalyzer(const PhotoLibrary& library, double thumbnailSide,
                                           std::int64_t sharpnessSide, std::int64_t batchSize)
    : library_(library),
      thumbnailSide_(thumbnailSide),
      sharpnessSide_(sharpnessSide),
      batchSize_(batchSize) {}

double PhotoLibraryAnalyzer::sharpnessScore(const PhotoImage& image) const {
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const std::int64_t longer = std::max(width, height);
    const double scale =
        longer > 0 ? std::min(1.0, static_cast<double>(sharpnessSide_) / static_cast<double>(longer)) : 1.0;
    const auto side = [scale](std::int64_t length) {
        return std::max<std::int64_t>(3, static_cast<std::int64_t>(static_cast<double>(length) * scale));
    };
    const std::int64_t targetWidth = side(width);
    const std::int64_t targetHeight = side(height);
    const std::optional<std::vector<std::uint8_t>> grey = image.drawGrey(targetWidth, targetHeight);
    if (!grey) return std::numeric_limits<double>::infinity();
    return laplacianVariance(*grey, targetWidth, targetHeight);
}

ScanResult<PhotoAnalysisResult> PhotoLibraryAnalyzer::analyze(ScanControl control) {
    const std::lock_guard<std::mutex> oneAtATime(running_);
    control.setStage(ScanStage::analyzing);
    const auto stopped = [&control] {
        control.setStage(ScanStage::finished);
        return ScanResult<PhotoAnalysisResult>{{}, true};
    };
    const std::vector<PhotoAsset> assets = library_.fetchImageAssets();
    const auto total = static_cast<std::int64_t>(assets.size());
    control.addTotalItems(total);
    // A batch size below 1 would never advance.
    const std::int64_t batch = std::max<std::int64_t>(1, batchSize_);

    // Byte sizes that more than one photo has: only those photos can be byte for byte the same.
    std::unordered_set<std::int64_t> sharedSizes;
    {
        std::unordered_set<std::int64_t> seen;
        for (const PhotoAsset& asset : assets)
            if (asset.byteSize > 0 && !seen.insert(asset.byteSize).second) sharedSizes.insert(asset.byteSize);
    }

    std::vector<PhotoSample> samples;
    samples.reserve(assets.size());
    std::vector<PhotoEdge> edges;
    std::deque<WindowEntry> window;
    std::map<std::pair<std::int64_t, std::string>, std::vector<std::int64_t>> sameBytes;

    // Photos are read and compared by the helpers the process can spare and the calling thread; each photo
    // still takes its place, and its window, strictly in creation order, so the edges are those of one
    // photo after the other.
    HelperPool& pool = HelperPool::shared();
    const int helpers = pool.lend(HelperPool::helperBudget(std::thread::hardware_concurrency()) - 1);
    struct GiveBack {
        HelperPool& pool;
        int slots;
        ~GiveBack() { pool.giveBack(slots); }
    } giveBack{pool, helpers};

    if (total > 0) {
        if (control.stopRequested()) return stopped();
        const auto pipeline = std::make_shared<Pipeline>();
        Pipeline& shared = *pipeline;
        const auto openBatch = [&](std::int64_t start) {
            shared.batchStart = start;
            shared.batchEnd = std::min(start + batch, total);
            // The largest files take longest to read: started first, they leave the small ones to fill
            // the end of the batch, so that no thread waits long for the last read.
            shared.readOrder.resize(static_cast<std::size_t>(shared.batchEnd - start));
            std::iota(shared.readOrder.begin(), shared.readOrder.end(), start);
            std::stable_sort(shared.readOrder.begin(), shared.readOrder.end(),
                             [&](std::int64_t a, std::int64_t b) {
                                 return assets[static_cast<std::size_t>(a)].byteSize >
                                        assets[static_cast<std::size_t>(b)].byteSize;
                             });
            shared.nextRead = 0;
            shared.prepared.assign(static_cast<std::size_t>(shared.batchEnd - start), Prepared{});
            shared.ready.assign(shared.prepared.size(), false);
        };
        // Gives the read photos their places while the next in creation order is ready; under the lock.
        const auto place = [&] {
            while (shared.placed < shared.batchEnd &&
                   shared.ready[static_cast<std::size_t>(shared.placed - shared.batchStart)]) {
                if (control.stopRequested()) {
                    shared.stopping = true;
                    return;
                }
                const PhotoAsset& asset = assets[static_cast<std::size_t>(shared.placed)];
                Prepared& photo =
                    shared.prepared[static_cast<std::size_t>(shared.placed - shared.batchStart)];
                ++shared.placed;
                if (!photo.hasImage) continue;
                const std::optional<PhotoAesthetics>& aesthetics = photo.aesthetics;
                const auto index = static_cast<std::int64_t>(samples.size());
                samples.push_back(
                    PhotoSample{asset.localIdentifier, asset.creationDate, asset.pixelWidth,
                                asset.pixelHeight, asset.isFavorite, photo.sharpness,
                                aesthetics ? std::optional<float>(aesthetics->overallScore) : std::nullopt,
                                aesthetics ? aesthetics->isUtility : false, asset.byteSize, photo.identity});
                if (photo.digest) sameBytes[{asset.byteSize, *photo.digest}].push_back(index);

                if (!photo.print) continue;
                if (!window.empty()) {
                    shared.comparisons.push_back(Comparison{
                        index, photo.print, std::vector<WindowEntry>(window.begin(), window.end()), {}});
                    shared.waiting.push_back(&shared.comparisons.back());
                }
                const bool full = window.size() >= kComparisonWindow;
                window.push_back(WindowEntry{index, std::move(photo.print)});
                if (full) window.pop_front();
            }
            if (shared.placed < shared.batchEnd) return;
            control.addItems(shared.batchEnd - shared.batchStart);
            if (shared.batchEnd >= total)
                shared.allPlaced = true;
            else if (control.stopRequested())
                shared.stopping = true;
            else
                openBatch(shared.batchEnd);
        };
        const auto read = [&](std::int64_t i, Prepared& photo) {
            const PhotoAsset& asset = assets[static_cast<std::size_t>(i)];
            const std::unique_ptr<PhotoImage> image = library_.requestImage(asset, thumbnailSide_);
            if (!image) return;
            photo.hasImage = true;
            photo.print = image->featurePrint();
            photo.aesthetics = image->aesthetics();
            photo.sharpness = sharpnessScore(*image);
            photo.identity = image->sourceIdentity();
            if (sharedSizes.contains(asset.byteSize)) photo.digest = library_.contentDigest(asset);
        };
        const auto compare = [](Comparison& comparison) {
            for (const WindowEntry& entry : comparison.window)
                if (const std::optional<double> distance =
                        comparison.print->distanceWithin(*entry.print, kSimilarThreshold))
                    comparison.edges.push_back(
                        PhotoEdge{entry.sampleIndex, comparison.sampleIndex, *distance});
            comparison.print.reset();
            comparison.window = {};
        };
        // Takes work until the run is finished: comparisons first, then the open batch's photos.
        const auto work = [&] {
            std::unique_lock<std::mutex> guard(shared.lock);
            while (!shared.finished()) {
                if (!shared.waiting.empty()) {
                    Comparison* comparison = shared.waiting.front();
                    shared.waiting.pop_front();
                    ++shared.comparing;
                    guard.unlock();
                    compare(*comparison);
                    guard.lock();
                    --shared.comparing;
                    if (shared.finished()) shared.changed.notify_all();
                } else if (shared.nextRead < shared.readOrder.size()) {
                    if (control.stopRequested()) {
                        shared.stopping = true;
                        shared.changed.notify_all();
                        break;
                    }
                    const std::int64_t i = shared.readOrder[shared.nextRead++];
                    const auto offset = static_cast<std::size_t>(i - shared.batchStart);
                    Prepared photo;
                    guard.unlock();
                    read(i, photo);
                    guard.lock();
                    shared.prepared[offset] = std::move(photo);
                    shared.ready[offset] = true;
                    place();
                    shared.changed.notify_all();
                } else {
                    shared.changed.wait(guard);
                }
            }
        };

        openBatch(0);
        shared.running = helpers;
        for (int helper = 0; helper < helpers; ++helper)
            pool.submit(pipeline.get(), [pipeline, &work] {
                work();
                const std::lock_guard<std::mutex> guard(pipeline->lock);
                --pipeline->running;
                pipeline->changed.notify_all();
            });
        work();
        const int withdrawn = pool.withdraw(pipeline.get());
        {
            std::unique_lock<std::mutex> guard(shared.lock);
            shared.running -= withdrawn;
            shared.changed.wait(guard, [&] { return shared.running == 0; });
        }
        if (shared.stopping) return stopped();
        for (const Comparison& comparison : shared.comparisons)
            edges.insert(edges.end(), comparison.edges.begin(), comparison.edges.end());
    }

    // Byte-identical photos are the same picture however far apart their dates put them.
    for (const auto& [bytes, indices] : sameBytes)
        for (std::size_t k = 1; k < indices.size(); ++k)
            edges.push_back(PhotoEdge{indices.front(), indices[k], 0.0});

    PhotoAnalysisResult result;
    result.groups = PhotoGroup::cluster(samples, edges, kDuplicateThreshold, kSimilarThreshold);
    PhotoIDSet grouped;
    for (const PhotoGroup& group : result.groups)
        for (const PhotoSample& member : group.members) grouped.insert(member.id);
    if (std::optional<PhotoGroup> blurry = makeBlurryGroup(samples, grouped))
        result.groups.push_back(std::move(*blurry));
    result.analyzedCount = static_cast<std::int64_t>(samples.size());
    control.setStage(ScanStage::finished);
    return {std::move(result), false};
}

}  // namespace novra
