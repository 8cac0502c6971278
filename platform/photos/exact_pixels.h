#pragma once
// The exact pixels of a picture stored without loss (PNG, BMP, GIF, lossless WebP), at full size, as a
// digest of each block of a grid laid over it. Two such pictures of one size are the same picture only
// when their pixels are equal: any other pair (another line in a terminal, a blurred or darkened copy) is at
// most alike, however alike they look on a thumbnail, since nothing was lost that could explain the change.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace novra {

class ExactPixels {
public:
    enum class Likeness {
        incomparable,  // of different sizes
        equal,         // every pixel alike
        different,     // of one size, some pixel not alike
    };

    // Blocks along the longer side at most, and the smallest block's side in pixels.
    static constexpr int kBlocksAlongLongerSide = 128;
    static constexpr int kSmallestBlock = 8;

    // Null for a null image.
    static std::shared_ptr<const ExactPixels> fromImage(const QImage& image);
    // Whether a picture of `format` (as the image reader names it, "png") whose file begins with `head` is
    // stored without loss; a WebP picture only in its lossless form.
    static bool storedWithoutLoss(const QByteArray& format, const QByteArray& head);

    Likeness compare(const ExactPixels& other) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    ExactPixels() = default;

    int width_ = 0;
    int height_ = 0;
    int blockSide_ = 0;
    std::vector<std::uint64_t> digests_;  // row by row
};

}  // namespace novra
