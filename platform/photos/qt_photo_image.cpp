/*
 * Turns a stored picture into the two forms used for comparing it: a tightly packed grey bitmap of
 * a requested size, and a feature print that GridFeaturePrint computes. Both only read the stored
 * image, so they can be called in any order.
 */
#include "platform/photos/qt_photo_image.h"

#include <QPainter>
#include <cstring>
#include <limits>

#include "platform/photos/grid_feature_print.h"

namespace novra {

std::optional<std::vector<std::uint8_t>> QtPhotoImage::drawGrey(std::int64_t targetWidth,
                                                                std::int64_t targetHeight) const {
    constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
    // Checked while the sizes are still 64-bit: a width of 2^40 would become 0 in the casts to int
    // below.
    if (targetWidth < 1 || targetHeight < 1 || targetWidth > kLargest || targetHeight > kLargest)
        return std::nullopt;
    QImage grey(static_cast<int>(targetWidth), static_cast<int>(targetHeight), QImage::Format_Grayscale8);
    if (grey.isNull()) return std::nullopt;
    grey.fill(0);
    {
        // The inner block ends the painter before the rows are read back from the image.
        QPainter painter(&grey);
        if (!painter.isActive()) return std::nullopt;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);  // bilinear: the medium quality
        painter.drawImage(QRectF(0, 0, static_cast<qreal>(targetWidth), static_cast<qreal>(targetHeight)),
                          image_);
    }
    // QImage pads its rows to four bytes; the bitmap has none.
    const auto rowBytes = static_cast<std::size_t>(targetWidth);
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(targetHeight));
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(pixels.data() + y * rowBytes, grey.constScanLine(y), rowBytes);
    return pixels;
}

std::shared_ptr<const PhotoFeaturePrint> QtPhotoImage::featurePrint() const {
    return GridFeaturePrint::fromImage(image_, exact_);
}

}  // namespace novra
