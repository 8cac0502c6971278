#pragma once
// The photo library as the photo analysis and the photo screen see it: the image assets in creation order,
// a decoded thumbnail of each with its feature print, file names, and deletion. Qt-free on purpose, so the
// Qt-free finders can work with it; FolderPhotoLibrary is the Qt implementation.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/entry_info.h"
#include "platform/time/date.h"

namespace novra {

struct PhotoAsset {
    std::string localIdentifier;
    std::optional<Date> creationDate;
    std::int64_t pixelWidth = 0;  // full size, upright; 0 when the header could not be read
    std::int64_t pixelHeight = 0;
    bool isFavorite = false;
    std::int64_t byteSize = 0;  // of the stored picture; 0 when unknown

    friend bool operator==(const PhotoAsset&, const PhotoAsset&) = default;
};

// A descriptor of what an image shows. Only the distance between two prints means anything: 0 for the same
// picture, small for near shots of one scene, large for different pictures.
class PhotoFeaturePrint {
public:
    virtual ~PhotoFeaturePrint() = default;
    // Nothing when the two prints cannot be compared (made by different implementations).
    virtual std::optional<double> distance(const PhotoFeaturePrint& other) const = 0;
    // The distance when it is at most `limit`, else some value above `limit`: a print may skip the work
    // that only tells far-apart pictures apart.
    virtual std::optional<double> distanceWithin(const PhotoFeaturePrint& other, double limit) const {
        (void)limit;
        return distance(other);
    }
};

struct PhotoAesthetics {
    float overallScore = 0;
    bool isUtility = false;
};

// One decoded thumbnail.
class PhotoImage {
public:
    virtual ~PhotoImage() = default;
    virtual std::int64_t width() const = 0;
    virtual std::int64_t height() const = 0;
    // The image drawn, with medium-quality interpolation, into a zero-filled 8-bit grey bitmap of exactly
    // `targetWidth` x `targetHeight` pixels, rows one after another without padding; nothing when such a
    // bitmap cannot be made.
    virtual std::optional<std::vector<std::uint8_t>> drawGrey(std::int64_t targetWidth,
                                                              std::int64_t targetHeight) const = 0;
    // Null when no print could be made.
    virtual std::shared_ptr<const PhotoFeaturePrint> featurePrint() const = 0;
    // Nothing when no aesthetics result is available.
    virtual std::optional<PhotoAesthetics> aesthetics() const = 0;
    // The file the picture was decoded from, as it was when opened for decoding (device, inode, size and
    // modification time); nothing when the library does not know it.
    virtual std::optional<::novra::fs::EntryIdentity> sourceIdentity() const { return std::nullopt; }
};

struct PhotoDeletionResult {
    std::vector<std::string> deletedIDs;                        // really moved away, in request order
    std::vector<std::pair<std::string, std::string>> failures;  // identifier and the reason it stayed
};

// Calls may come from any thread; requestImage and contentDigest also from several at once.
class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;
    // Every image asset, oldest first by creation date; empty without the user's permission.
    virtual std::vector<PhotoAsset> fetchImageAssets() const = 0;
    // The asset's picture fitted into `targetSide` x `targetSide` keeping its aspect (never enlarged);
    // null when no image comes back.
    virtual std::unique_ptr<PhotoImage> requestImage(const PhotoAsset& asset, double targetSide) const = 0;
    // A digest of the asset's stored bytes: two assets with the same byte size and digest are byte for byte
    // the same picture. Nothing when it cannot be read, or when the library keeps no such bytes.
    virtual std::optional<std::string> contentDigest(const PhotoAsset& asset) const {
        (void)asset;
        return std::nullopt;
    }
    // Identifier to file name for the identifiers that name an asset; the others are missing.
    virtual std::map<std::string, std::string> assetFileNames(const std::vector<std::string>& ids) const = 0;
    // Removes the assets the identifiers name (the others are ignored) and says which really went away.
    virtual PhotoDeletionResult deletePhotoAssets(const std::vector<std::string>& ids) = 0;
};

}  // namespace novra
