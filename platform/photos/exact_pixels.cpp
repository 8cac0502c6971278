#include "platform/photos/exact_pixels.h"

#include <QPixelFormat>
#include <algorithm>
#include <array>
#include <string_view>

namespace novra {

namespace {

constexpr std::uint64_t kDigestStart = 0xCBF29CE484222325ULL;

std::uint64_t mixed(std::uint64_t digest, std::uint64_t value) {
    digest = (digest ^ value) * 0x9E3779B97F4A7C15ULL;
    return digest ^ (digest >> 29);
}

// The digest of every block of `side` pixels, rows of blocks one after another; `Pixel` is the image's
// pixel as one integer.
template <class Pixel>
void digestBlocks(const QImage& image, int side, std::vector<std::uint64_t>& digests) {
    const int width = image.width();
    const int height = image.height();
    const int columns = (width + side - 1) / side;
    const int rows = (height + side - 1) / side;
    const auto count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    digests.assign(count, kDigestStart);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const Pixel*>(image.constScanLine(y));
        const std::size_t rowStart = static_cast<std::size_t>(y / side) * static_cast<std::size_t>(columns);
        for (int column = 0; column < columns; ++column) {
            const int x0 = column * side;
            const int x1 = std::min(width, x0 + side);
            std::uint64_t digest = digests[rowStart + static_cast<std::size_t>(column)];
            for (int x = x0; x < x1; ++x) digest = mixed(digest, static_cast<std::uint64_t>(line[x]));
            digests[rowStart + static_cast<std::size_t>(column)] = digest;
        }
    }
}

}  // namespace

std::shared_ptr<const ExactPixels> ExactPixels::fromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    std::shared_ptr<ExactPixels> pixels(new ExactPixels());
    pixels->width_ = image.width();
    pixels->height_ = image.height();
    const int longer = std::max(image.width(), image.height());
    pixels->blockSide_ =
        std::max(kSmallestBlock, (longer + kBlocksAlongLongerSide - 1) / kBlocksAlongLongerSide);
    // Pictures of more than eight bits a channel keep them: two of them alike only in their upper bits
    // are not equal.
    const QPixelFormat format = image.pixelFormat();
    if (format.redSize() > 8 || format.brightnessSize() > 8 || format.alphaSize() > 8) {
        digestBlocks<quint64>(image.convertToFormat(QImage::Format_RGBA64), pixels->blockSide_,
                              pixels->digests_);
    } else {
        digestBlocks<quint32>(image.convertToFormat(QImage::Format_ARGB32), pixels->blockSide_,
                              pixels->digests_);
    }
    return pixels;
}

bool ExactPixels::storedWithoutLoss(const QByteArray& format, const QByteArray& head) {
    static constexpr std::array<std::string_view, 8> kLossless{"png", "bmp", "gif", "pbm",
                                                               "pgm", "ppm", "xbm", "xpm"};
    const QByteArray name = format.toLower();
    const std::string_view view(name.constData(), static_cast<std::size_t>(name.size()));
    if (std::find(kLossless.begin(), kLossless.end(), view) != kLossless.end()) return true;
    // A WebP file is a RIFF container whose first chunk is "VP8L" for the lossless form, "VP8 " for the
    // lossy one; the extended form ("VP8X") is not looked into.
    return view == "webp" && head.size() >= 16 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP" &&
           head.mid(12, 4) == "VP8L";
}

ExactPixels::Likeness ExactPixels::compare(const ExactPixels& other) const {
    if (width_ != other.width_ || height_ != other.height_ || digests_.size() != other.digests_.size())
        return Likeness::incomparable;
    return digests_ == other.digests_ ? Likeness::equal : Likeness::different;
}

}  // namespace novra
