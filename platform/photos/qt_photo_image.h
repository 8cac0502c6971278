#pragma once
// A decoded thumbnail held as a QImage, with the folder library's feature print. No aesthetics result is
// computed here, so `aesthetics` is always empty.

#include <QImage>

#include "platform/photos/photo_library.h"

namespace novra {

class QtPhotoImage : public PhotoImage {
public:
    explicit QtPhotoImage(QImage image) : image_(std::move(image)) {}

    std::int64_t width() const override { return image_.width(); }
    std::int64_t height() const override { return image_.height(); }
    std::optional<std::vector<std::uint8_t>> drawGrey(std::int64_t targetWidth,
                                                      std::int64_t targetHeight) const override;
    std::shared_ptr<const PhotoFeaturePrint> featurePrint() const override;
    std::optional<PhotoAesthetics> aesthetics() const override { return std::nullopt; }

    const QImage& image() const { return image_; }

private:
    QImage image_;
};

}  // namespace novra
