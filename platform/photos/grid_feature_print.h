#pragma once
// The folder library's feature print: the band-passed luminance and colour of a picture on a coarse grid of
// square cells. Its distance is 1 - cosine of the two grids after the best small alignment (shift and zoom),
// plus a penalty that grows with the alignment needed, so that
//   - the same picture re-encoded or resized stays far below 0.08 (duplicates),
//   - a near shot (shifted by a few percent, slightly cropped or zoomed, exposed differently) stays below 0.3
//     (similar), and
//   - different pictures land near 1.
// Pictures that the coarse grid cannot tell apart are then compared in detail, on a finer grid of luminance:
// what is left of their difference after the sharper one is blurred to match the softer one, in the block
// where it is largest. A resized, recompressed or softened copy leaves almost nothing; another text in a
// screenshot or a document, or a panel of another width, leaves a block that differs, and lifts the
// distance into the similar band (never beyond it, so that near shots stay similar). Pictures still found the
// same are last compared on a sharper grid: when they differ only in a small region with sharp edges (another
// number and amount on a bill that is otherwise a plain page), they are similar, never duplicates. Two
// pictures stored without loss, of one size, that the print would find the same are similar too when their
// exact pixels differ at all (ExactPixels): another line in a terminal changes too few pixels for any grid
// to see, and nothing lost in saving explains a difference between them.
// The figures behind these bands come from the generated fixtures of grid_feature_print_test.cpp.

#include <QImage>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/photos/exact_pixels.h"
#include "platform/photos/photo_library.h"

namespace novra {

class GridFeaturePrint : public PhotoFeaturePrint {
public:
    static constexpr int kCellsAlongLongerSide = 32;
    static constexpr int kDetailCellsAlongLongerSide = 128;
    static constexpr int kSharpCellsAlongLongerSide = 256;

    // Null for an empty image. `exact`: the full-size pixels of a picture stored without loss, else null.
    static std::shared_ptr<const GridFeaturePrint> fromImage(
        const QImage& image, std::shared_ptr<const ExactPixels> exact = nullptr);

    // Symmetric, between 0 and 2; nothing when `other` is not a GridFeaturePrint.
    std::optional<double> distance(const PhotoFeaturePrint& other) const override;
    // The same below `limit`; alignments whose penalty alone passes `limit` are not tried.
    std::optional<double> distanceWithin(const PhotoFeaturePrint& other, double limit) const override;

    int columns() const { return columns_; }
    int rows() const { return rows_; }

private:
    static constexpr int kPlanes = 3;  // luminance and two colour differences

    struct Detail {
        int columns = 0;
        int rows = 0;
        std::vector<float> luminance;  // rows x columns, mean of each fine cell
    };

    GridFeaturePrint(int columns, int rows, std::vector<float> cells, std::array<float, kPlanes> meanColour,
                     Detail detail, Detail sharp);
    // The mean luminance of each cell of a grid `cellsAlongLongerSide` cells along the longer side.
    static Detail makeDetail(const QImage& image, int cellsAlongLongerSide);
    bool isFlat() const;
    class IntegralImage;
    struct Energies;
    struct Zoomed;
    struct Alignment;
    // The best alignment's distance when it is at most `limit`, else a value above `limit`.
    double alignedDistance(const GridFeaturePrint& other, double limit) const;
    // This grid seen through `zoom` on a grid of `columns` x `rows` cells, widened by the largest shift;
    // nothing when none of it falls inside this grid.
    std::optional<Zoomed> zoomedOnto(int columns, int rows, double zoom) const;
    // The energies of this grid and the grid seen through each zoom on a grid of its own shape: what every
    // alignment with a print of the same shape needs, made on first use.
    const Alignment& alignment() const;
    double detailDistance(const GridFeaturePrint& other) const;
    // `distance`, lifted into the similar band when it would make the two the same picture although they
    // differ only in a small region with sharp edges (another line of text on the same page) or, both
    // stored without loss, in a part of their exact pixels.
    double apartWhereSharpPartsDiffer(double distance, const GridFeaturePrint& other) const;
    bool differOnlyInASmallSharpRegion(const GridFeaturePrint& other) const;
    // The fine grid softened by each number of passes of kDetailBlurPasses and standardized; made on first
    // use, since only prints that the coarse grid cannot tell apart need it.
    const std::vector<std::vector<float>>& detailLevels() const;
    float cell(int plane, int x, int y) const {
        return cells_[(static_cast<std::size_t>(plane) * rows_ + y) * columns_ + x];
    }

    int columns_;
    int rows_;
    std::vector<float> cells_;               // kPlanes planes of rows_ x columns_, band-passed
    std::array<float, kPlanes> meanColour_;  // of the whole picture, for pictures without any structure
    double energy_;                          // sum of the squared cells
    Detail detail_;
    Detail sharp_;  // a sharper grid of luminance, for pictures the other comparisons find the same
    mutable std::once_flag detailLevelsMade_;
    mutable std::vector<std::vector<float>> detailLevels_;
    mutable std::once_flag alignmentMade_;
    mutable std::shared_ptr<const Alignment> alignment_;
    std::shared_ptr<const ExactPixels> exact_;  // null unless the picture is stored without loss
};

}  // namespace novra
