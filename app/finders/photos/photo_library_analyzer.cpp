#include "app/finders/photos/photo_library_analyzer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>

#include "app/core/photos/laplacian_variance.h"

namespace novra {

namespace {

struct WindowEntry {
    std::int64_t sampleIndex;
    std::shared_ptr<const PhotoFeaturePrint> print;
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

    std::vector<PhotoSample> samples;
    samples.reserve(assets.size());
    std::vector<PhotoEdge> edges;
    std::deque<WindowEntry> window;

    if (total > 0) {
        if (control.stopRequested()) return stopped();
        for (std::int64_t start = 0; start < total; start += batch) {
            const std::int64_t end = std::min(start + batch, total);
            for (std::int64_t i = start; i < end; ++i) {
                if (control.stopRequested()) return stopped();
                const PhotoAsset& asset = assets[static_cast<std::size_t>(i)];
                const std::unique_ptr<PhotoImage> image = library_.requestImage(asset, thumbnailSide_);
                if (!image) continue;
                std::shared_ptr<const PhotoFeaturePrint> print = image->featurePrint();
                const std::optional<PhotoAesthetics> aesthetics = image->aesthetics();

                const auto index = static_cast<std::int64_t>(samples.size());
                samples.push_back(
                    PhotoSample{asset.localIdentifier, asset.creationDate, asset.pixelWidth,
                                asset.pixelHeight, asset.isFavorite, sharpnessScore(*image),
                                aesthetics ? std::optional<float>(aesthetics->overallScore) : std::nullopt,
                                aesthetics ? aesthetics->isUtility : false, image->sourceIdentity()});

                if (!print) continue;
                for (const WindowEntry& entry : window)
                    if (const std::optional<double> distance = print->distance(*entry.print))
                        edges.push_back(PhotoEdge{entry.sampleIndex, index, *distance});
                const bool full = window.size() >= kComparisonWindow;
                window.push_back(WindowEntry{index, std::move(print)});
                if (full) window.pop_front();
            }
            control.addItems(end - start);
            if (end >= total) break;
            if (control.stopRequested()) return stopped();
        }
    }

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
