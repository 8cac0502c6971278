#pragma once
// A decoded thumbnail held as a QImage, with the folder library's feature print. No aesthetics result is
// computed here, so `aesthetics` is always empty.

#include <QImage>

#include "platform/photos/photo_library.h"

namespace novra {

class QtPhotoImage : public PhotoImage {
public:
    explicit QtPhotoImage(QImage image, std::optional<::novra::fs::EntryIdentity> source = std::nullopt)
        : image_(std::move(image)), source_(source) {}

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
};

}  // namespace novra
