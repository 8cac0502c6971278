#pragma once
// The review's list of photo groups: one glass card a group, its photos as tiles that wrap onto as many
// lines as the card's width needs, the keeper first and larger (176 points, marked "This photo stays"),
// the others 112 points, each with its pixel size and file size and a check mark when selected. A
// click on a tile toggles its photo in the model's selection. From the keyboard the list holds one focused
// tile, drawn with a focus ring: the arrows move it along a line and between lines and groups, Space or
// Return toggles its photo. Painted rows, so a review of thousands of groups opens and scrolls without a
// widget a photo; assistive technologies see one element a photo, made when first asked for.

#include <QAbstractListModel>
#include <QAccessible>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/photos/photo_group.h"
#include "app/ui/design/palette.h"

namespace novra {

class PhotosViewModel;
class PhotoThumbnailCache;

// The visible groups, one row each; a row's display text names its photos' files.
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

// Where one tile of a list lies: its group's row and its place in that row (keeper first).
struct PhotoTilePlace {
    int row = 0;
    int tile = 0;
    friend bool operator==(const PhotoTilePlace&, const PhotoTilePlace&) = default;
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
    ~PhotoGroupListView() override;

    // Takes the model's visible groups again; keeps the scroll position when the groups stay the same.
    void refresh();
    PhotoGroupListModel& groupModel() { return groups_; }
    const PhotoGroupListModel& groupModel() const { return groups_; }

    // The members keeper first, the others in group order.
    static std::vector<PhotoSample> orderedMembers(const PhotoGroup& group);
    // The height of a group's row (its card, without the spacing between rows) at the list's width.
    int rowHeight(const PhotoGroup& group) const;
    // Where the card of row `row` is drawn, in viewport coordinates.
    QRect cardRect(int row) const;
    // Where tile `tile` (in keeper-first order) of row `row` is drawn, in viewport coordinates.
    QRect tileRect(int row, int tile) const;
    // The row and tile under `point` (viewport coordinates).
    std::optional<std::pair<int, int>> tileAt(const QPoint& point) const;

    // The tile the keyboard acts on; none before the list has tiles.
    std::optional<PhotoTilePlace> focusedTile() const { return focused_; }
    void setFocusedTile(PhotoTilePlace place);
    // How many tiles the list shows, over all its rows, and the place of the `index`-th one.
    int tileCount() const;
    std::optional<PhotoTilePlace> tilePlace(int index) const;
    int tileIndex(PhotoTilePlace place) const;
    // The photo shown at `place`; null when there is none.
    const PhotoSample* photoAt(PhotoTilePlace place) const;
    // Whether the photo at `place` is marked for deletion.
    bool tileSelected(PhotoTilePlace place) const;
    // What a screen reader says for the photo at `place`: its file name, its size line, the date it was
    // taken when known, and "This photo stays" for the keeper.
    QString tileName(PhotoTilePlace place) const;
    // Toggles the photo at `place` in the model's selection.
    void toggleTile(PhotoTilePlace place);
    // The element assistive technologies see for the `index`-th tile; made when first asked for, kept
    // until the groups change.
    QAccessibleInterface* tileElement(int index) const;
    // Whether its tiles may be read: false once the view is being destroyed (also while
    // a base class's destructor runs: it is no longer this class then).
    bool answersForTiles() const {
        return qobject_cast<const PhotoGroupListView*>(static_cast<const QObject*>(this)) && !closing_;
    }

    // Paints one row into `rect` (its card) for the delegate.
    void paintRow(QPainter& painter, const QRect& rect, const PhotoGroup& group, int row) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    // Each tile's box inside a card at the origin, left to right, wrapped at the list's width.
    struct RowLayout {
        int width = -1;
        int height = 0;
        std::vector<QRect> boxes;
        std::vector<int> lines;  // the line of each tile
    };
    const RowLayout& layoutOf(const PhotoGroup& group) const;
    // A tile's size line and how wide it is drawn. It follows from the pixel size and the file's size, so
    // each text is made and measured once, not for every frame.
    struct SizeLine {
        QString text;
        int width = 0;
    };
    const SizeLine& sizeLineOf(const PhotoSample& photo) const;
    // A row's glass card of `size`, its shadow in a margin around it, for the device `painter` draws on:
    // drawn once a size, as one picture, where every row and frame would otherwise fill its six layers.
    const QPixmap& cardPicture(QSize size, const QPainter& painter) const;
    static constexpr int kCardPictureMargin = 4;
    static constexpr std::size_t kCardPictures = 6;
    using CardKey = std::tuple<int, int, qreal, Appearance, bool>;
    int layoutWidth() const;
    int keeperLabelHeight() const;
    int sizeLineHeight() const;
    // The tile one step from `from` in `key`'s direction; none at an end.
    std::optional<PhotoTilePlace> neighbour(PhotoTilePlace from, int key) const;
    void scrollToTile(PhotoTilePlace place);
    void forgetElements();
    void announceFocus() const;

    PhotosViewModel& model_;
    PhotoThumbnailCache& thumbnails_;
    PhotoGroupListModel groups_;
    mutable std::unordered_map<std::string, RowLayout> layouts_;  // by group id
    // By pixel size and file size: what the line says.
    mutable std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, SizeLine> sizeLines_;
    mutable std::map<CardKey, QPixmap> cardPictures_;
    std::vector<int> firstTile_;  // the flat index of each row's first tile
    std::optional<PhotoTilePlace> focused_;
    mutable std::unordered_map<int, QAccessible::Id> elements_;  // by flat tile index
    bool closing_ = false;  // no element is made any more once the view is being destroyed
};

}  // namespace novra
