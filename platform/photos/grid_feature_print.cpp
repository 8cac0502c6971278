#include "platform/photos/grid_feature_print.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace novra {

namespace {

constexpr int kBandRadius = 3;         // cells: the local mean removed from every cell
constexpr float kColourWeight = 2.0f;  // colour differences count twice as much as luminance
constexpr int kMaxShift = 3;           // cells, in each direction
constexpr std::array<double, 7> kZooms{1.0, 1 / 1.05, 1.05, 1 / 1.1, 1.1, 1 / 1.15, 1.15};
constexpr double kShiftPenalty = 3.0;  // per fraction of the longer side
constexpr double kZoomPenalty = 1.5;   // per unit of |ln zoom|
constexpr double kMaxDistance = 2.0;
// Room, in units of the cosine, for the rounding of the single-precision products of an alignment: far
// above what rounding can reach (a few millionths), far below any difference that matters.
constexpr double kBoundMargin = 1e-5;
// Cells of a picture without structure carry less energy than this on average (grey levels squared).
constexpr double kFlatEnergyPerCell = 0.01;
// The detail comparison: how far the softer picture may be blurred compared with the sharper one (passes of
// a [1 2 1] filter on the fine grid, each adding a variance of half a cell), the side of the blocks whose
// difference counts, and how that difference (in standard deviations of the picture) maps to a distance.
constexpr std::array<int, 6> kDetailBlurPasses{0, 1, 2, 4, 8, 16};
constexpr int kDetailBlock = 4;
constexpr double kDetailScale = 0.06;
constexpr double kDetailContrastFloor = 0.05;
constexpr double kDetailCeiling = 0.25;  // below the similar threshold: detail alone never parts near shots
// The sharp comparison of pictures that would otherwise be the same: blocks of kSharpBlock x kSharpBlock
// cells of the sharp grid, each compared where the two line up best (within kSharpShift cells and one
// softening), their difference measured against their own contrast plus a floor (grey levels squared).
// Another line of text leaves a few blocks far above kSharpRegionPeak (1.8 for another bill number and
// amount on a plain page); copies stay below 0.6 and, where their blocks pass kSharpBlockDiffers, do so
// all over the picture (44 and more blocks of 2,560 for a recompressed screenshot).
constexpr int kSharpBlock = 4;
constexpr double kSharpContrastFloor = 16.0;
constexpr int kSharpShift = 1;
constexpr double kSharpBlockDiffers = 0.1;
constexpr double kSharpRegionPeak = 1.0;
constexpr int kSharpRegionShare = 100;              // a small region: at most one block in this many differs
constexpr double kSameFrameBelow = 0.08;            // the duplicates band
constexpr double kSmallSharpRegionDistance = 0.15;  // in the similar band: never duplicates

struct Shift {
    int dx;
    int dy;
    double length;
};

std::vector<Shift> shiftsByLength() {
    std::vector<Shift> shifts;
    for (int dy = -kMaxShift; dy <= kMaxShift; ++dy)
        for (int dx = -kMaxShift; dx <= kMaxShift; ++dx) shifts.push_back({dx, dy, std::hypot(dx, dy)});
    std::stable_sort(shifts.begin(), shifts.end(),
                     [](const Shift& a, const Shift& b) { return a.length < b.length; });
    return shifts;
}

// Four independent sums let the processor overlap the multiplications; a row holds at most 32 cells, so
// single precision loses nothing that matters.
double rowProduct(const float* a, const float* b, int count) {
    float sums[4] = {0, 0, 0, 0};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int lane = 0; lane < 4; ++lane) sums[lane] += a[i + lane] * b[i + lane];
    for (; i < count; ++i) sums[0] += a[i] * b[i];
    return static_cast<double>(sums[0]) + sums[1] + sums[2] + sums[3];
}

// The 0.299 / 0.587 / 0.114 luminance of a pixel.
double luminanceOf(QRgb pixel) { return 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel); }

// Sums values over the cells of a `columns` x `rows` grid laid over a `width` x `height` picture, pixel by
// pixel in reading order, and gives each cell's mean.
class CellSums {
public:
    CellSums(int width, int height, int columns, int rows, int planes = 1)
        : column_(static_cast<std::size_t>(width)),
          rowStart_(static_cast<std::size_t>(height)),
          planeSize_(static_cast<std::size_t>(columns) * rows),
          sums_(planeSize_ * planes, 0.0),
          counts_(planeSize_, 0) {
        for (int x = 0; x < width; ++x) column_[x] = std::min(columns - 1, x * columns / width);
        for (int y = 0; y < height; ++y)
            rowStart_[y] = static_cast<std::size_t>(std::min(rows - 1, y * rows / height)) * columns;
    }
    // The running sums of the cell that pixel `x` of row `y` falls in, while a row is walked pixel by
    // pixel: they stay in registers until the row leaves the cell, and are added in the same order as pixel
    // by pixel, so the sums are the same to the last bit.
    template <int Planes>
    class Run {
    public:
        Run(CellSums& sums, int y) : sums_(sums), start_(sums.rowStart_[y]) { enter(sums.column_[0]); }
        void add(int x, const std::array<double, Planes>& values) {
            const int column = sums_.column_[x];
            if (column != column_) {
                leave();
                enter(column);
            }
            for (int p = 0; p < Planes; ++p) running_[p] += values[p];
            ++pixels_;
        }
        // Writes back the sums of the cell the row is in; call once at the end of the row.
        void leave() {
            for (int p = 0; p < Planes; ++p)
                sums_.sums_[p * sums_.planeSize_ + start_ + column_] = running_[p];
            sums_.counts_[start_ + column_] += pixels_;
        }

    private:
        void enter(int column) {
            column_ = column;
            for (int p = 0; p < Planes; ++p)
                running_[p] = sums_.sums_[p * sums_.planeSize_ + start_ + column];
            pixels_ = 0;
        }
        CellSums& sums_;
        std::size_t start_;
        int column_ = 0;
        std::array<double, Planes> running_{};
        std::uint32_t pixels_ = 0;
    };

    double mean(std::size_t cell, int plane = 0) const {
        return sums_[plane * planeSize_ + cell] / std::max(1.0, static_cast<double>(counts_[cell]));
    }
    std::vector<float> means() const {
        std::vector<float> grid(planeSize_);
        for (std::size_t i = 0; i < planeSize_; ++i) grid[i] = static_cast<float>(mean(i));
        return grid;
    }

private:
    std::vector<int> column_;
    std::vector<std::size_t> rowStart_;
    std::size_t planeSize_;
    std::vector<double> sums_;
    std::vector<std::uint32_t> counts_;
};

// The columns and rows of a grid with `cellsAlongLongerSide` square cells along the longer side.
std::pair<int, int> gridShape(int width, int height, int cellsAlongLongerSide) {
    const double cellSide = static_cast<double>(std::max(width, height)) / cellsAlongLongerSide;
    return {std::clamp(static_cast<int>(std::lround(width / cellSide)), 1, cellsAlongLongerSide),
            std::clamp(static_cast<int>(std::lround(height / cellSide)), 1, cellsAlongLongerSide)};
}

// The mean luminance of each cell of a `columns` x `rows` grid over the picture.
std::vector<float> luminanceGrid(const QImage& image, int columns, int rows) {
    CellSums cells(image.width(), image.height(), columns, rows);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        CellSums::Run<1> run(cells, y);
        for (int x = 0; x < image.width(); ++x) run.add(x, {luminanceOf(line[x])});
        run.leave();
    }
    return cells.means();
}

// `passes` passes of a [1 2 1] / 4 filter along both axes over a `columns` x `rows` grid, edges repeated.
std::vector<float> softened(std::vector<float> grid, int columns, int rows, int passes) {
    std::vector<float> next(grid.size());
    const auto filtered = [](float before, float at, float after) {
        return 0.25f * before + 0.5f * at + 0.25f * after;
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < rows; ++y) {
            const float* row = &grid[static_cast<std::size_t>(y) * columns];
            float* out = &next[static_cast<std::size_t>(y) * columns];
            out[0] = filtered(row[0], row[0], row[std::min(columns - 1, 1)]);
            for (int x = 1; x < columns - 1; ++x) out[x] = filtered(row[x - 1], row[x], row[x + 1]);
            if (columns > 1)
                out[columns - 1] = filtered(row[columns - 2], row[columns - 1], row[columns - 1]);
        }
        for (int y = 0; y < rows; ++y) {
            const float* above = &next[static_cast<std::size_t>(std::max(0, y - 1)) * columns];
            const float* at = &next[static_cast<std::size_t>(y) * columns];
            const float* below = &next[static_cast<std::size_t>(std::min(rows - 1, y + 1)) * columns];
            float* out = &grid[static_cast<std::size_t>(y) * columns];
            for (int x = 0; x < columns; ++x) out[x] = filtered(above[x], at[x], below[x]);
        }
    }
    return grid;
}

// The top-left `columns` x `rows` of a grid `stride` cells wide, as deviations from its mean in units of its
// standard deviation (a flat grid stays flat), so that exposure and contrast do not count.
std::vector<float> standardized(const std::vector<float>& grid, int stride, int columns, int rows) {
    std::vector<float> out(static_cast<std::size_t>(columns) * rows);
    double sum = 0, squares = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const double value = grid[static_cast<std::size_t>(y) * stride + x];
            sum += value;
            squares += value * value;
        }
    const double count = static_cast<double>(out.size());
    const double mean = sum / count;
    const double deviation = std::sqrt(std::max(0.0, squares / count - mean * mean));
    const double scale = deviation > 1.0 ? 1.0 / deviation : 1.0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            out[static_cast<std::size_t>(y) * columns + x] =
                static_cast<float>((grid[static_cast<std::size_t>(y) * stride + x] - mean) * scale);
    return out;
}

// The root mean square of a - b in the block of kDetailBlock x kDetailBlock cells where it is largest
// against the contrast of the two in that block (a block of text is measured against the text's contrast,
// not against that of the whole picture); blocks of plain colour count against a floor of contrast.
// `a` and `b` are `strideA` and `strideB` cells wide; the top-left `columns` x `rows` of both are compared.
// Once the difference of a block passes `enough`, that is the answer: the rest cannot make it smaller.
double largestBlockDifference(const std::vector<float>& a, int strideA, const std::vector<float>& b,
                              int strideB, int columns, int rows,
                              double enough = std::numeric_limits<double>::infinity()) {
    // Squared, with room for the rounding of the square root.
    const double enoughSquared = enough * enough * (1 + 1e-9);
    double largest = 0;
    for (int y0 = 0; y0 < rows; y0 += kDetailBlock)
        for (int x0 = 0; x0 < columns; x0 += kDetailBlock) {
            const int y1 = std::min(rows, y0 + kDetailBlock), x1 = std::min(columns, x0 + kDetailBlock);
            double squares = 0, sumA = 0, sumB = 0, squaresA = 0, squaresB = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const double valueA = a[static_cast<std::size_t>(y) * strideA + x];
                    const double valueB = b[static_cast<std::size_t>(y) * strideB + x];
                    squares += (valueA - valueB) * (valueA - valueB);
                    sumA += valueA, sumB += valueB;
                    squaresA += valueA * valueA, squaresB += valueB * valueB;
                }
            const double count = (y1 - y0) * (x1 - x0);
            const double variance = 0.5 * (squaresA / count - sumA * sumA / (count * count) +
                                           squaresB / count - sumB * sumB / (count * count));
            largest = std::max(largest, squares / count / (std::max(0.0, variance) + kDetailContrastFloor));
            if (largest > enoughSquared) return std::sqrt(largest);
        }
    return std::sqrt(largest);
}

}  // namespace

// Sums over rectangles of a plane-summed grid in constant time.
class GridFeaturePrint::IntegralImage {
public:
    IntegralImage(int columns, int rows)
        : columns_(columns), sums_(static_cast<std::size_t>(columns + 1) * (rows + 1), 0.0) {}
    void add(int x, int y, double value) { at(x + 1, y + 1) += value; }
    void finish(int rows) {
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= columns_; ++x) at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
    }
    // Sum over [x0, x1) x [y0, y1).
    double sum(int x0, int y0, int x1, int y1) const {
        return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    }

private:
    double& at(int x, int y) { return sums_[static_cast<std::size_t>(y) * (columns_ + 1) + x]; }
    double at(int x, int y) const { return sums_[static_cast<std::size_t>(y) * (columns_ + 1) + x]; }
    int columns_;
    std::vector<double> sums_;
};

GridFeaturePrint::GridFeaturePrint(int columns, int rows, std::vector<float> cells,
                                   std::array<float, kPlanes> meanColour, Detail detail, Detail sharp)
    : columns_(columns),
      rows_(rows),
      cells_(std::move(cells)),
      meanColour_(meanColour),
      energy_(0),
      detail_(std::move(detail)),
      sharp_(std::move(sharp)) {
    for (float value : cells_) energy_ += static_cast<double>(value) * value;
}

GridFeaturePrint::Detail GridFeaturePrint::makeDetail(const QImage& image, int cellsAlongLongerSide) {
    // Every cell needs pixels of its own.
    QImage fine = image;
    if (std::max(image.width(), image.height()) < cellsAlongLongerSide)
        fine = image.scaled(cellsAlongLongerSide, cellsAlongLongerSide, Qt::KeepAspectRatio,
                            Qt::SmoothTransformation);
    Detail detail;
    if (fine.isNull()) return detail;
    std::tie(detail.columns, detail.rows) = gridShape(fine.width(), fine.height(), cellsAlongLongerSide);
    detail.luminance = luminanceGrid(fine, detail.columns, detail.rows);
    return detail;
}

std::shared_ptr<const GridFeaturePrint> GridFeaturePrint::fromImage(
    const QImage& source, std::shared_ptr<const ExactPixels> exact) {
    if (source.isNull() || source.width() < 1 || source.height() < 1) return nullptr;
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Every cell needs pixels of its own.
    const int minimumLongerSide = 2 * kCellsAlongLongerSide;
    if (std::max(image.width(), image.height()) < minimumLongerSide)
        image =
            image.scaled(minimumLongerSide, minimumLongerSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return nullptr;

    const int width = image.width();
    const int height = image.height();
    const auto [columns, rows] = gridShape(width, height, kCellsAlongLongerSide);
    const std::size_t planeSize = static_cast<std::size_t>(columns) * rows;

    // Mean luminance and colour differences of each cell, and, in the same pass, the mean luminance of the
    // cells of the finer grids when the picture is large enough for them as it is.
    CellSums coarse(width, height, columns, rows, kPlanes);
    const bool finerInOnePass = std::max(width, height) >= kSharpCellsAlongLongerSide;
    Detail detail;
    Detail sharp;
    std::optional<CellSums> detailSums;
    std::optional<CellSums> sharpSums;
    if (finerInOnePass) {
        std::tie(detail.columns, detail.rows) = gridShape(width, height, kDetailCellsAlongLongerSide);
        std::tie(sharp.columns, sharp.rows) = gridShape(width, height, kSharpCellsAlongLongerSide);
        detailSums.emplace(width, height, detail.columns, detail.rows);
        sharpSums.emplace(width, height, sharp.columns, sharp.rows);
    }
    std::array<double, kPlanes> total{};
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto valuesAt = [line](int x) {
            const double r = qRed(line[x]);
            const double g = qGreen(line[x]);
            const double b = qBlue(line[x]);
            return std::array<double, kPlanes>{luminanceOf(line[x]),
                                               kColourWeight * (-0.1687 * r - 0.3313 * g + 0.5 * b),
                                               kColourWeight * (0.5 * r - 0.4187 * g - 0.0813 * b)};
        };
        // The running totals too stay in registers along the row, added to in the same order.
        std::array<double, kPlanes> rowTotal = total;
        CellSums::Run<kPlanes> coarseRun(coarse, y);
        if (finerInOnePass) {
            CellSums::Run<1> detailRun(*detailSums, y);
            CellSums::Run<1> sharpRun(*sharpSums, y);
            for (int x = 0; x < width; ++x) {
                const std::array<double, kPlanes> values = valuesAt(x);
                coarseRun.add(x, values);
                for (int p = 0; p < kPlanes; ++p) rowTotal[p] += values[p];
                detailRun.add(x, {values[0]});
                sharpRun.add(x, {values[0]});
            }
            detailRun.leave();
            sharpRun.leave();
        } else {
            for (int x = 0; x < width; ++x) {
                const std::array<double, kPlanes> values = valuesAt(x);
                coarseRun.add(x, values);
                for (int p = 0; p < kPlanes; ++p) rowTotal[p] += values[p];
            }
        }
        coarseRun.leave();
        total = rowTotal;
    }
    std::vector<double> means(kPlanes * planeSize);
    for (int p = 0; p < kPlanes; ++p)
        for (std::size_t i = 0; i < planeSize; ++i) means[p * planeSize + i] = coarse.mean(i, p);

    // Band-pass: each cell minus the mean of the cells around it, so that the overall layout of light and
    // colour (which unrelated pictures often share: sky above, ground below) does not dominate.
    std::vector<float> cells(kPlanes * planeSize);
    for (int p = 0; p < kPlanes; ++p) {
        IntegralImage integral(columns, rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) integral.add(x, y, means[p * planeSize + y * columns + x]);
        integral.finish(rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const int x0 = std::max(0, x - kBandRadius), x1 = std::min(columns, x + kBandRadius + 1);
                const int y0 = std::max(0, y - kBandRadius), y1 = std::min(rows, y + kBandRadius + 1);
                const double localMean = integral.sum(x0, y0, x1, y1) / ((x1 - x0) * (y1 - y0));
                const std::size_t index = p * planeSize + y * columns + x;
                cells[index] = static_cast<float>(means[index] - localMean);
            }
    }

    if (finerInOnePass) {
        detail.luminance = detailSums->means();
        sharp.luminance = sharpSums->means();
    } else {
        detail = makeDetail(image, kDetailCellsAlongLongerSide);
        sharp = makeDetail(image, kSharpCellsAlongLongerSide);
    }

    const double pixels = static_cast<double>(width) * height;
    const std::array<float, kPlanes> meanColour{static_cast<float>(total[0] / pixels),
                                                static_cast<float>(total[1] / pixels),
                                                static_cast<float>(total[2] / pixels)};
    std::shared_ptr<GridFeaturePrint> print(new GridFeaturePrint(columns, rows, std::move(cells), meanColour,
                                                                 std::move(detail), std::move(sharp)));
    print->exact_ = std::move(exact);
    return print;
}

bool GridFeaturePrint::isFlat() const {
    return energy_ < kFlatEnergyPerCell * static_cast<double>(cells_.size());
}

std::optional<double> GridFeaturePrint::distance(const PhotoFeaturePrint& other) const {
    return distanceWithin(other, kMaxDistance);
}

std::optional<double> GridFeaturePrint::distanceWithin(const PhotoFeaturePrint& other, double limit) const {
    const auto* grid = dynamic_cast<const GridFeaturePrint*>(&other);
    if (grid == nullptr) return std::nullopt;

    if (isFlat() && grid->isFlat()) {
        // Nothing to align: pictures without structure (blank frames) compare by their plain colour.
        double difference = 0;
        for (int p = 0; p < kPlanes; ++p) difference += std::abs(meanColour_[p] - grid->meanColour_[p]);
        return apartWhereSharpPartsDiffer(std::min(kMaxDistance, difference / 64.0), *grid);
    }
    // The alignment resamples the second grid; a fixed order of the two makes the distance symmetric.
    const auto key = [](const GridFeaturePrint& print) {
        return std::tie(print.rows_, print.columns_, print.cells_);
    };
    const double coarse =
        key(*this) <= key(*grid) ? alignedDistance(*grid, limit) : grid->alignedDistance(*this, limit);
    if (coarse >= kDetailCeiling) return coarse;
    return apartWhereSharpPartsDiffer(std::max(coarse, detailDistance(*grid)), *grid);
}

double GridFeaturePrint::apartWhereSharpPartsDiffer(double distance, const GridFeaturePrint& other) const {
    if (distance >= kSameFrameBelow) return distance;
    // Two pictures of one size stored without loss are the same picture only when their pixels are equal.
    if (exact_ && other.exact_ && exact_->compare(*other.exact_) == ExactPixels::Likeness::different)
        return kSmallSharpRegionDistance;
    if (!differOnlyInASmallSharpRegion(other)) return distance;
    return kSmallSharpRegionDistance;
}

bool GridFeaturePrint::differOnlyInASmallSharpRegion(const GridFeaturePrint& other) const {
    const Detail& a = sharp_;
    const Detail& b = other.sharp_;
    if (a.luminance.empty() || b.luminance.empty() || std::abs(a.columns - b.columns) > 1 ||
        std::abs(a.rows - b.rows) > 1)
        return false;
    const int columns = std::min(a.columns, b.columns);
    const int rows = std::min(a.rows, b.rows);
    // Each picture as it is and softened once: a copy resampled or blurred a little differs from its
    // original mostly by that, a changed text does not.
    const std::array<std::vector<float>, 2> levelsA{a.luminance, softened(a.luminance, a.columns, a.rows, 1)};
    const std::array<std::vector<float>, 2> levelsB{b.luminance, softened(b.luminance, b.columns, b.rows, 1)};
    const std::array<std::pair<int, int>, 3> pairings{{{0, 0}, {1, 0}, {0, 1}}};
    // The difference of the block at (x0, y0) against its contrast, the second picture shifted by (dx, dy).
    const auto blockRatio = [&](int x0, int y0, int levelA, int levelB, int dx, int dy) {
        const int y1 = std::min(rows, y0 + kSharpBlock), x1 = std::min(columns, x0 + kSharpBlock);
        const double count = (y1 - y0) * (x1 - x0);
        double squares = 0, sumA = 0, sumB = 0, squaresA = 0, squaresB = 0;
        for (int y = y0; y < y1; ++y) {
            const int yb = std::clamp(y + dy, 0, rows - 1);
            for (int x = x0; x < x1; ++x) {
                const int xb = std::clamp(x + dx, 0, columns - 1);
                const double valueA = levelsA[levelA][static_cast<std::size_t>(y) * a.columns + x];
                const double valueB = levelsB[levelB][static_cast<std::size_t>(yb) * b.columns + xb];
                squares += (valueA - valueB) * (valueA - valueB);
                sumA += valueA, sumB += valueB;
                squaresA += valueA * valueA, squaresB += valueB * valueB;
            }
        }
        const double variance = 0.5 * (squaresA / count - sumA * sumA / (count * count) + squaresB / count -
                                       sumB * sumB / (count * count));
        return squares / count / (std::max(0.0, variance) + kSharpContrastFloor);
    };
    const int blocks = ((columns + kSharpBlock - 1) / kSharpBlock) * ((rows + kSharpBlock - 1) / kSharpBlock);
    const int allowed = std::max(1, blocks / kSharpRegionShare);
    double peak = 0;
    int differing = 0;
    for (int y0 = 0; y0 < rows; y0 += kSharpBlock)
        for (int x0 = 0; x0 < columns; x0 += kSharpBlock) {
            // The block's difference where the two line up best, within a cell and a softening. A block that
            // already matches as it stands counts as matching whatever the other alignments give.
            double least = blockRatio(x0, y0, 0, 0, 0, 0);
            for (const auto& [levelA, levelB] : pairings)
                for (int dy = -kSharpShift; dy <= kSharpShift && least > kSharpBlockDiffers; ++dy)
                    for (int dx = -kSharpShift; dx <= kSharpShift && least > kSharpBlockDiffers; ++dx)
                        least = std::min(least, blockRatio(x0, y0, levelA, levelB, dx, dy));
            peak = std::max(peak, least);
            // More blocks differ than a small region holds: the pictures differ all over.
            if (least > kSharpBlockDiffers && ++differing > allowed) return false;
        }
    return peak >= kSharpRegionPeak;
}

const std::vector<std::vector<float>>& GridFeaturePrint::detailLevels() const {
    std::call_once(detailLevelsMade_, [this] {
        // Each level softens the one before it further: the passes are the same, made once.
        std::vector<float> grid = detail_.luminance;
        int made = 0;
        for (int passes : kDetailBlurPasses) {
            grid = softened(std::move(grid), detail_.columns, detail_.rows, passes - made);
            made = passes;
            detailLevels_.push_back(standardized(grid, detail_.columns, detail_.columns, detail_.rows));
        }
    });
    return detailLevels_;
}

double GridFeaturePrint::detailDistance(const GridFeaturePrint& other) const {
    const Detail& a = detail_;
    const Detail& b = other.detail_;
    // Copies of one picture round their grids alike, give or take one cell; anything else is another frame.
    if (a.luminance.empty() || b.luminance.empty() || std::abs(a.columns - b.columns) > 1 ||
        std::abs(a.rows - b.rows) > 1)
        return kDetailCeiling;
    const std::vector<std::vector<float>>& levelsA = detailLevels();
    const std::vector<std::vector<float>>& levelsB = other.detailLevels();
    const int columns = std::min(a.columns, b.columns);
    const int rows = std::min(a.rows, b.rows);
    // A difference at or above `ceiling` gives kDetailCeiling whatever it is: no comparison needs to go on
    // beyond it, nor beyond the least difference found so far.
    const double ceiling = kDetailCeiling / kDetailScale * (1 + 1e-9);
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t level = 0; level < levelsA.size(); ++level) {
        least = std::min(least, largestBlockDifference(levelsA[level], a.columns, levelsB[0], b.columns,
                                                       columns, rows, std::min(least, ceiling)));
        if (level > 0)  // at level 0 both ways are the same comparison
            least = std::min(least, largestBlockDifference(levelsA[0], a.columns, levelsB[level], b.columns,
                                                           columns, rows, std::min(least, ceiling)));
    }
    return std::min(kDetailCeiling, kDetailScale * least);
}

// Squared cells summed over rectangles of a grid: over the planes together, and plane by plane.
struct GridFeaturePrint::Energies {
    Energies(int columns, int rows)
        : summed(columns, rows),
          planes{IntegralImage(columns, rows), IntegralImage(columns, rows), IntegralImage(columns, rows)} {}
    void finish(int rows) {
        summed.finish(rows);
        for (IntegralImage& plane : planes) plane.finish(rows);
    }
    IntegralImage summed;
    std::array<IntegralImage, kPlanes> planes;
};

struct GridFeaturePrint::Zoomed {
    // The cells that fall inside the grid seen form one rectangle [validX0, validX1) x [validY0, validY1).
    int validX0 = 0;
    int validX1 = 0;
    int validY0 = 0;
    int validY1 = 0;
    std::vector<float> cells;  // kPlanes planes of (columns + 2 kMaxShift) x (rows + 2 kMaxShift)
    Energies energies;
};

struct GridFeaturePrint::Alignment {
    Energies own;
    std::array<std::optional<Zoomed>, kZooms.size()> zoomed;  // onto a grid of the print's own shape
};

std::optional<GridFeaturePrint::Zoomed> GridFeaturePrint::zoomedOnto(int columns, int rows,
                                                                     double zoom) const {
    const int margin = kMaxShift;
    const int resampledColumns = columns + 2 * margin;
    const int resampledRows = rows + 2 * margin;
    const std::size_t resampledPlane = static_cast<std::size_t>(resampledColumns) * resampledRows;
    const double targetCentreX = (columns - 1) / 2.0;
    const double targetCentreY = (rows - 1) / 2.0;
    const double ownCentreX = (columns_ - 1) / 2.0;
    const double ownCentreY = (rows_ - 1) / 2.0;
    const auto source = [&](int i, double targetCentre, double ownCentre) {
        return (i - margin - targetCentre) * zoom + ownCentre;
    };
    int validX0 = resampledColumns, validX1 = 0, validY0 = resampledRows, validY1 = 0;
    for (int x = 0; x < resampledColumns; ++x) {
        const double u = source(x, targetCentreX, ownCentreX);
        if (u >= 0 && u <= columns_ - 1) validX0 = std::min(validX0, x), validX1 = x + 1;
    }
    for (int y = 0; y < resampledRows; ++y) {
        const double v = source(y, targetCentreY, ownCentreY);
        if (v >= 0 && v <= rows_ - 1) validY0 = std::min(validY0, y), validY1 = y + 1;
    }
    if (validX0 >= validX1 || validY0 >= validY1) return std::nullopt;

    Zoomed zoomed{validX0,
                  validX1,
                  validY0,
                  validY1,
                  std::vector<float>(kPlanes * resampledPlane),
                  Energies(resampledColumns, resampledRows)};
    for (int y = validY0; y < validY1; ++y) {
        const double v = source(y, targetCentreY, ownCentreY);
        const int y0 = std::min(static_cast<int>(v), rows_ - 1);
        const int y1 = std::min(y0 + 1, rows_ - 1);
        const double fy = v - y0;
        for (int x = validX0; x < validX1; ++x) {
            const double u = source(x, targetCentreX, ownCentreX);
            const int x0 = std::min(static_cast<int>(u), columns_ - 1);
            const int x1 = std::min(x0 + 1, columns_ - 1);
            const double fx = u - x0;
            double squares = 0;
            for (int p = 0; p < kPlanes; ++p) {
                const double value = (1 - fy) * ((1 - fx) * cell(p, x0, y0) + fx * cell(p, x1, y0)) +
                                     fy * ((1 - fx) * cell(p, x0, y1) + fx * cell(p, x1, y1));
                zoomed.cells[p * resampledPlane + static_cast<std::size_t>(y) * resampledColumns + x] =
                    static_cast<float>(value);
                squares += value * value;
                zoomed.energies.planes[p].add(x, y, value * value);
            }
            zoomed.energies.summed.add(x, y, squares);
        }
    }
    zoomed.energies.finish(resampledRows);
    return zoomed;
}

const GridFeaturePrint::Alignment& GridFeaturePrint::alignment() const {
    std::call_once(alignmentMade_, [this] {
        auto made = std::make_shared<Alignment>(Alignment{Energies(columns_, rows_), {}});
        for (int y = 0; y < rows_; ++y)
            for (int x = 0; x < columns_; ++x) {
                double sum = 0;
                for (int p = 0; p < kPlanes; ++p) {
                    const double square = static_cast<double>(cell(p, x, y)) * cell(p, x, y);
                    sum += square;
                    made->own.planes[p].add(x, y, square);
                }
                made->own.summed.add(x, y, sum);
            }
        made->own.finish(rows_);
        for (std::size_t k = 0; k < kZooms.size(); ++k)
            made->zoomed[k] = zoomedOnto(columns_, rows_, kZooms[k]);
        alignment_ = std::move(made);
    });
    return *alignment_;
}

double GridFeaturePrint::alignedDistance(const GridFeaturePrint& other, double limit) const {
    static const std::vector<Shift> shifts = shiftsByLength();
    const int margin = kMaxShift;
    const int resampledColumns = columns_ + 2 * margin;
    const int resampledRows = rows_ + 2 * margin;
    const std::size_t resampledPlane = static_cast<std::size_t>(resampledColumns) * resampledRows;
    const double longerSide = std::max(columns_, rows_);
    const int minimumOverlap = (columns_ * rows_ + 1) / 2;
    const Energies& own = alignment().own;
    // A grid of our shape was seen through every zoom once for all its comparisons; another is seen here.
    const Alignment* kept = other.columns_ == columns_ && other.rows_ == rows_ ? &other.alignment() : nullptr;

    // Starting just above the limit, an alignment whose penalty alone reaches it is never tried; one that
    // does better than the limit is found as before.
    double best = std::isnan(limit) || limit >= kMaxDistance
                      ? kMaxDistance
                      : std::nextafter(std::max(limit, 0.0), kMaxDistance);

    for (std::size_t k = 0; k < kZooms.size(); ++k) {
        const double zoomPenalty = kZoomPenalty * std::abs(std::log(kZooms[k]));
        if (zoomPenalty >= best) continue;
        std::optional<Zoomed> made;
        if (!kept) made = other.zoomedOnto(columns_, rows_, kZooms[k]);
        const std::optional<Zoomed>& zoomed = kept ? kept->zoomed[k] : made;
        if (!zoomed) continue;
        const auto& [validX0, validX1, validY0, validY1, resampled, seenEnergies] = *zoomed;

        for (const Shift& shift : shifts) {
            const double penalty = zoomPenalty + kShiftPenalty * shift.length / longerSide;
            if (penalty >= best) break;  // shifts come shortest first
            // Our cell (x, y) meets resampled cell (x + margin + dx, y + margin + dy).
            const int offsetX = margin + shift.dx;
            const int offsetY = margin + shift.dy;
            const int x0 = std::max(0, validX0 - offsetX), x1 = std::min(columns_, validX1 - offsetX);
            const int y0 = std::max(0, validY0 - offsetY), y1 = std::min(rows_, validY1 - offsetY);
            if (x0 >= x1 || y0 >= y1 || (x1 - x0) * (y1 - y0) < minimumOverlap) continue;

            const double ownEnergy = own.summed.sum(x0, y0, x1, y1);
            const double otherEnergy =
                seenEnergies.summed.sum(x0 + offsetX, y0 + offsetY, x1 + offsetX, y1 + offsetY);
            const double denominator = std::sqrt(ownEnergy * otherEnergy);
            // The cheap first test, row by row: the rows still to come can add at most the square root of
            // the product of their energies (Cauchy-Schwarz). Once even that cannot bring the cosine to
            // what would better `best`, this alignment is left; the margin covers the rounding of the
            // single-precision row products, so an alignment that would better `best` is always finished.
            const double wanted = (1.0 + penalty - best - kBoundMargin) * denominator;
            const bool bounded = denominator > 1e-9 && wanted > 0;
            double ownRest = ownEnergy;
            double otherRest = otherEnergy;
            double product = 0;
            bool cannotBetter = false;
            for (int p = 0; p < kPlanes && !cannotBetter; ++p)
                for (int y = y0; y < y1; ++y) {
                    const float* mine = &cells_[(static_cast<std::size_t>(p) * rows_ + y) * columns_];
                    const float* seen =
                        &resampled[p * resampledPlane +
                                   static_cast<std::size_t>(y + offsetY) * resampledColumns + offsetX];
                    product += rowProduct(mine + x0, seen + x0, x1 - x0);
                    if (!bounded) continue;
                    ownRest -= own.planes[p].sum(x0, y, x1, y + 1);
                    otherRest -=
                        seenEnergies.planes[p].sum(x0 + offsetX, y + offsetY, x1 + offsetX, y + offsetY + 1);
                    const double gap = wanted - product;
                    if (gap > 0 && std::max(0.0, ownRest) * std::max(0.0, otherRest) < gap * gap) {
                        cannotBetter = true;
                        break;
                    }
                }
            if (cannotBetter) continue;
            const double cosine = denominator > 1e-9 ? product / denominator : 0.0;
            best = std::min(best, std::clamp(1.0 - cosine, 0.0, kMaxDistance) + penalty);
        }
    }
    return std::min(best, kMaxDistance);
}

}  // namespace novra
