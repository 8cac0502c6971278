#pragma once
// The review's list of photo groups: one glass card a group, its photos as tiles in one row, the keeper
// first and larger (176 points, marked "This photo stays"), the others 112 points, each with its pixel
// size and estimated bytes and a check mark when selected. A click on a tile toggles its photo in the
// model's selection; a row wider than the list scrolls sideways under a horizontal wheel (or Shift and the
// wheel). Painted rows, so a review of thousands of groups opens and scrolls without a widget a photo.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/photos/photo_group.h"

namespace novra {

class PhotosViewModel;
class PhotoThumbnailCache;

// The visible groups, one row each. Accessible description: the row's tile identifiers
// ("photos.tile.<id>", separated by blanks) when identifiers are exposed, else the tiles' hint.
class PhotoGroupListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;
    void setGroups(std::vector<PhotoGroup> groups);
    const PhotoGroup& group(int row) const { return groups_.at(static_cast<std::size_t>(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PhotoGroup> groups_;
};

class PhotoGroupListView : public QListView {
    Q_OBJECT

public:
    static constexpr int kKeeperSide = 176;
    static constexpr int kTileSide = 112;
    static constexpr int kRowPadding = 10;
    static constexpr int kTileSpacing = 10;
    static constexpr int kRowSpacing = 14;

    PhotoGroupListView(PhotosViewModel& model, PhotoThumbnailCache& thumbnails, QWidget* parent = nullptr);

    // Takes the model's visible groups again; keeps the scroll position when the groups stay the same.
    void refresh();
    PhotoGroupListModel& groupModel() { return groups_; }

    // The members keeper first, the others in group order.
    static std::vector<PhotoSample> orderedMembers(const PhotoGroup& group);
    // The height of a group's row (its card, without the spacing between rows).
    int rowHeight(const PhotoGroup& group) const;
    // Where tile `tile` (in keeper-first order) of row `row` is drawn, in viewport coordinates.
    QRect tileRect(int row, int tile) const;
    // The row and tile under `point` (viewport coordinates).
    std::optional<std::pair<int, int>> tileAt(const QPoint& point) const;
    // Scrolls row `row` sideways by `dx` points, kept inside the row's width.
    void scrollRow(int row, int dx);
    int rowOffset(int row) const;

    // Paints one row into `rect` (its card) for the delegate.
    void paintRow(QPainter& painter, const QRect& rect, const PhotoGroup& group, int row) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The tile's box inside a card at the origin, before the row's sideways scroll.
    QRect tileBox(const PhotoGroup& group, int tile) const;
    int contentWidth(const PhotoGroup& group) const;
    int keeperLabelHeight() const;
    int sizeLineHeight() const;

    PhotosViewModel& model_;
    PhotoThumbnailCache& thumbnails_;
    PhotoGroupListModel groups_;
    std::unordered_map<std::string, int> offsets_;  // by group id
};

}  // namespace novra
