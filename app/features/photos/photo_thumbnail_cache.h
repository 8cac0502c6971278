#pragma once
// The thumbnails of the photo tiles: each photo decoded once, upright, into a 264 × 264 square cropped to
// fill, off the main thread, and kept in one cache shared by every tile of the process that forgets the
// least recently used pictures first. A tile asks for its photo each time it is drawn; a missing picture
// is requested (once while its decoding runs) and `thumbnailReady` says when it arrived. A photo that cannot
// be decoded (gone, unreadable, no permission) keeps its placeholder.

#include <QImage>
#include <QObject>
#include <QString>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/ui/tasks/detached_work_pool.h"

namespace novra {

class PreferenceStore;

class PhotoThumbnailCache : public QObject {
    Q_OBJECT

public:
    static constexpr int kSide = 264;
    // About 70 MB of pictures at most.
    static constexpr std::size_t kCapacity = 256;

    // Decodes from the photo library in `libraryRoot`; `preferences` holds the user's permission.
    PhotoThumbnailCache(PreferenceStore& preferences, std::string libraryRoot,
                        std::size_t capacity = kCapacity, DetachedWorkPool* pool = nullptr,
                        QObject* parent = nullptr);
    ~PhotoThumbnailCache() override;

    // The thumbnail of `id` when it is in the cache (it becomes the most recently used); otherwise a null
    // image, and its decoding starts unless it is already running.
    QImage thumbnail(const std::string& id);
    // Stores `image` for `id`, replacing what was there: the delivery that arrives last wins.
    void deliver(const std::string& id, QImage image);
    bool contains(const std::string& id) const { return entries_.contains(id); }
    std::size_t size() const { return entries_.size(); }
    std::size_t pendingCount() const { return pending_.size(); }

    // `image` scaled to cover a `side` × `side` square, its middle cut out.
    static QImage croppedToFill(const QImage& image, int side);

signals:
    void thumbnailReady(const QString& id);

private:
    struct Entry {
        QImage image;
        std::list<std::string>::iterator use;
    };

    PreferenceStore& preferences_;
    std::string root_;
    std::size_t capacity_;
    DetachedWorkPool* pool_;
    std::list<std::string> uses_;  // most recent first
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> pending_;
    std::stop_source stop_;
};

}  // namespace novra
