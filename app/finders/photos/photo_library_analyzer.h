#pragma once
// Finds duplicate, similar and blurry photos in the photo library. Every image asset is read once as a small
// thumbnail; its feature print is compared with those of the 40 photos before it in creation order, and the
// likenesses are clustered by the photo grouping rules. The analyzer only reads the library.

#include <cstdint>
#include <mutex>
#include <vector>

#include "app/core/photos/photo_group.h"
#include "app/engines/scan_control.h"
#include "platform/photos/photo_library.h"

namespace novra {

struct PhotoAnalysisResult {
    std::vector<PhotoGroup> groups;  // duplicates and similar groups as clustered, then the blurry group
    std::int64_t analyzedCount = 0;  // photos for which a sample was made
};

// One object serves one analysis run; its calls run one at a time.
class PhotoLibraryAnalyzer {
public:
    static constexpr double kDuplicateThreshold = 0.08;
    static constexpr double kSimilarThreshold = 0.3;
    // How many of the preceding photos with a feature print each photo is compared with.
    static constexpr std::size_t kComparisonWindow = 40;

    // The photo screen uses the defaults: 512-pixel thumbnails, sharpness on at most 256 pixels, a progress
    // report and cancellation checkpoint every 48 photos (a batch size below 1 counts as 1).
    explicit PhotoLibraryAnalyzer(const PhotoLibrary& library, double thumbnailSide = 512,
                                  std::int64_t sharpnessSide = 256, std::int64_t batchSize = 48);

    // Analyses every image asset of the library. A stop request is seen before each photo and between
    // batches; the stopped result is empty, since groups of part of the library would mislead. Never
    // throws. Progress: stage analyzing, totalItems = the image assets fetched, items = the assets handled
    // (skipped ones included), counted after every batch.
    ScanResult<PhotoAnalysisResult> analyze(ScanControl control = {});

    // laplacianVariance of the image drawn in grey, its longer side reduced to the sharpness side (never
    // enlarged, at least 3 x 3); +infinity when no grey bitmap can be made.
    double sharpnessScore(const PhotoImage& image) const;

    double thumbnailSide() const { return thumbnailSide_; }
    std::int64_t sharpnessSide() const { return sharpnessSide_; }
    std::int64_t batchSize() const { return batchSize_; }

private:
    const PhotoLibrary& library_;
    double thumbnailSide_;
    std::int64_t sharpnessSide_;
    std::int64_t batchSize_;
    std::mutex running_;
};

}  // namespace novra
