#include "app/finders/photos/photo_library_analyzer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

// Runs body(i) for every i in [0, count) on the calling thread and up to `helpers` threads of `pool`,
// whose slots the caller holds; returns when every body has ended.
void forEachIndex(HelperPool& pool, int helpers, std::size_t count,
                  const std::function<void(std::size_t)>& body) {
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::mutex lock;
        std::condition_variable ended;
        int running = 0;
    };
    const auto shared = std::make_shared<Shared>();
    const auto work = [shared, &body, count] {
        for (std::size_t i; (i = shared->next.fetch_add(1)) < count;) body(i);
    };
    const int pieces =
        count > 1 ? static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(helpers), count - 1)) : 0;
    shared->running = pieces;
    for (int piece = 0; piece < pieces; ++piece)
        pool.submit(shared.get(), [shared, work] {
            work();
            const std::lock_guard<std::mutex> guard(shared->lock);
            if (--shared->running == 0) shared->ended.notify_all();
        });
    work();
    const int withdrawn = pool.withdraw(shared.get());
    std::unique_lock<std::mutex> guard(shared->lock);
    shared->running -= withdrawn;
    shared->ended.wait(guard, [&] { return shared->running == 0; });
}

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

    // Photos are decoded and compared by the helpers the process can spare, a batch at a time; each photo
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
        std::vector<Prepared> prepared;
        std::vector<Comparison> comparisons;
        for (std::int64_t start = 0; start < total; start += batch) {
            const std::int64_t end = std::min(start + batch, total);
            prepared.assign(static_cast<std::size_t>(end - start), Prepared{});
            forEachIndex(pool, helpers, prepared.size(), [&](std::size_t offset) {
                if (control.stopRequested()) return;
                const PhotoAsset& asset = assets[static_cast<std::size_t>(start) + offset];
                const std::unique_ptr<PhotoImage> image = library_.requestImage(asset, thumbnailSide_);
                if (!image) return;
                Prepared& photo = prepared[offset];
                photo.hasImage = true;
                photo.print = image->featurePrint();
                photo.aesthetics = image->aesthetics();
                photo.sharpness = sharpnessScore(*image);
                photo.identity = image->sourceIdentity();
                if (sharedSizes.contains(asset.byteSize)) photo.digest = library_.contentDigest(asset);
            });

            comparisons.clear();
            for (std::int64_t i = start; i < end; ++i) {
                if (control.stopRequested()) return stopped();
                const PhotoAsset& asset = assets[static_cast<std::size_t>(i)];
                Prepared& photo = prepared[static_cast<std::size_t>(i - start)];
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
                comparisons.push_back(Comparison{
                    index, photo.print, std::vector<WindowEntry>(window.begin(), window.end()), {}});
                const bool full = window.size() >= kComparisonWindow;
                window.push_back(WindowEntry{index, std::move(photo.print)});
                if (full) window.pop_front();
            }
            forEachIndex(pool, helpers, comparisons.size(), [&](std::size_t c) {
                Comparison& comparison = comparisons[c];
                for (const WindowEntry& entry : comparison.window)
                    if (const std::optional<double> distance =
                            comparison.print->distanceWithin(*entry.print, kSimilarThreshold))
                        comparison.edges.push_back(
                            PhotoEdge{entry.sampleIndex, comparison.sampleIndex, *distance});
            });
            for (const Comparison& comparison : comparisons)
                edges.insert(edges.end(), comparison.edges.begin(), comparison.edges.end());

            control.addItems(end - start);
            if (end >= total) break;
            if (control.stopRequested()) return stopped();
        }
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
