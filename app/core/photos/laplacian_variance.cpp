/*
 * Makes one pass over the interior pixels, gathering the sum and the sum of squares of the
 * Laplacian, and derives the variance from both without storing the filtered image.
 */
#include "app/core/photos/laplacian_variance.h"

namespace novra {

double laplacianVariance(std::span<const std::uint8_t> pixels, std::int64_t width, std::int64_t height) {
    if (width < 3 || height < 3) return 0;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (pixels.size() / w < h) return 0;  // division, so huge sizes cannot overflow

    double sum = 0;
    double sumOfSquares = 0;
    // Starting at 1 and stopping one short keeps all four neighbours inside the buffer.
    for (std::size_t y = 1; y + 1 < h; ++y) {
        const std::uint8_t* row = pixels.data() + y * w;
        const std::uint8_t* above = row - w;
        const std::uint8_t* below = row + w;
        for (std::size_t x = 1; x + 1 < w; ++x) {
            const double laplacian =
                static_cast<double>(row[x - 1]) + row[x + 1] + above[x] + below[x] - 4.0 * row[x];
            sum += laplacian;
            sumOfSquares += laplacian * laplacian;
        }
    }
    const double count = static_cast<double>((w - 2) * (h - 2));
    // For L = -40 and 10 the sums are -30 and 1700, giving 850 - 15 * 15 = 625.
    const double mean = sum / count;
    return sumOfSquares / count - mean * mean;
}

}  // namespace novra
