#pragma once
// A decoded thumbnail held as a QImage, with the folder library's feature print. No aesthetics result is
// computed here, so `aesthetics` is always empty.

#include <QImage>

#include "platform/photos/exact_pixels.h"
#include "platform/photos/photo_library.h"

namespace novra {

class QtPhotoImage : public PhotoImage {
public:
    // `exact`: the full-size pixels when the picture is stored without loss; its feature print uses them.
    explicit QtPhotoImage(QImage image, std::optional<::novra::fs::EntryIdentity> source = std::nullopt,
                          std::shared_ptr<const ExactPixels> exact = nullptr)
        : image_(std::move(image)), source_(source), exact_(std::move(exact)) {}

    std::int64_t width() const override { return image_.width(); }
    std::int64_t height() const override { return image_.height(); }
    std::optional<std::vector<std::uint8_t>> drawGrey(std::int64_t targetWidth,
                                                      std::int64_t targetHeight) const override;
    std::shared_ptr<const PhotoFeaturePrint> featurePrint() const override;
    std::optional<PhotoAesthetics> aesthetics() const override { return std::nullopt; }
    std::optional<::novra::fs::EntryIdentity> sourceIdentity() const override { return source_; }

    const QImage& image() const { return image_; }

private:
    QImage image_;
    std::optional<::novra::fs::EntryIdentity> source_;
    std::shared_ptr<const ExactPixels> exact_;
};

}  // namespace novra
