#pragma once
// Sharpness of an 8-bit grey image: the variance of its 4-neighbour Laplacian. Higher is sharper; the
// blurry-photo rule's threshold of 60 is in these units, measured on a grey thumbnail of at most 256 pixels.

#include <cstdint>
#include <span>

namespace novra {

// `pixels` holds the rows one after another, `width` bytes per row. The population variance of
// L = left + right + up + down - 4 * p over the interior pixels; 0 when `width` or `height` is below 3 or
// `pixels` is shorter than `width` * `height`.
double laplacianVariance(std::span<const std::uint8_t> pixels, std::int64_t width, std::int64_t height);

}  // namespace novra
