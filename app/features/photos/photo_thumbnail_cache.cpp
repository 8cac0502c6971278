/*
 * A request first looks in the cache and otherwise queues one decode on the worker pool, returning
 * a null image at once. The decoded square comes back through `deliver`, which stores it, trims
 * the cache and announces it. `uses_` orders the ids by use while each entry keeps its own
 * position in that list, so the two must change together. `pending_` holds the ids whose decode
 * has not reported back.
 */
#include "app/features/photos/photo_thumbnail_cache.h"

#include <utility>

#include "app/ui/tasks/run_cancellable_detached.h"
#include "platform/photos/folder_photo_library.h"
#include "platform/photos/qt_photo_image.h"

namespace novra {

PhotoThumbnailCache::PhotoThumbnailCache(PreferenceStore& preferences, std::string libraryRoot,
                                         std::size_t capacity, DetachedWorkPool* pool, QObject* parent)
    : QObject(parent),
      preferences_(preferences),
      root_(std::move(libraryRoot)),
      capacity_(std::max<std::size_t>(capacity, 1)),
      pool_(pool) {}

PhotoThumbnailCache::~PhotoThumbnailCache() { stop_.request_stop(); }

// Example: an 800 × 600 picture with side 264 is scaled to 352 × 264, then copied from x = (352 -
// 264) / 2 = 44, y = 0.
QImage PhotoThumbnailCache::croppedToFill(const QImage& image, int side) {
    if (image.isNull() || side < 1) return {};
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
}

QImage PhotoThumbnailCache::thumbnail(const std::string& id) {
    if (auto found = entries_.find(id); found != entries_.end()) {
        // Splicing moves the list node without invalidating iterators, so the stored `use` remains
        // correct.
        uses_.splice(uses_.begin(), uses_, found->second.use);
        return found->second.image;
    }
    if (!pending_.insert(id).second) return {};
    PreferenceStore* preferences = &preferences_;
    // The work function captures copies and the store's address, not the cache itself; the
    // preference store must therefore outlive a running decode.
    runCancellableDetached(
        TaskPriority::userInitiated, stop_.get_token(), this,
        [preferences, root = root_, id](std::stop_token stop) {
            if (stop.stop_requested()) return QImage();
            const FolderPhotoLibrary library(*preferences, root, nullptr);
            // The side of the square, so that the shorter side still covers it after the crop.
            PhotoAsset asset;
            asset.localIdentifier = id;
            const std::unique_ptr<PhotoImage> decoded = library.requestImage(asset, kSide * 4);
            const auto* picture = dynamic_cast<const QtPhotoImage*>(decoded.get());
            return picture ? croppedToFill(picture->image(), kSide) : QImage();
        },
        [this, id](QImage image) {
            // Cleared even when the decode gave a null image, so a later call can try that photo
            // again.
            pending_.erase(id);
            if (!image.isNull()) deliver(id, std::move(image));
        },
        pool_ ? *pool_ : DetachedWorkPool::shared());
    return {};
}

void PhotoThumbnailCache::deliver(const std::string& id, QImage image) {
    if (auto found = entries_.find(id); found != entries_.end()) {
        found->second.image = std::move(image);
        uses_.splice(uses_.begin(), uses_, found->second.use);
    } else {
        uses_.push_front(id);
        entries_.emplace(id, Entry{std::move(image), uses_.begin()});
        // The newest id is at the front and the capacity is at least 1, so the picture just stored
        // is not the one dropped.
        while (entries_.size() > capacity_) {
            entries_.erase(uses_.back());
            uses_.pop_back();
        }
    }
    emit thumbnailReady(QString::fromStdString(id));
}

}  // namespace novra
