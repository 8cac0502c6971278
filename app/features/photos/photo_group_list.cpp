/*
 * Shows groups of photos as a scrolling list of cards, one row a group, whose photo tiles are
 * marked for deletion by mouse, keyboard or assistive technology. refresh() copies the view
 * model's visible groups into a small list model; that model's reset drops what was cached for the
 * old groups and renumbers the tiles. Row heights, painting, hit tests, arrow keys and
 * accessibility rectangles share one cached layout per group, so they agree on where a tile lies.
 * A tile is addressed by row and position, keeper first, or by one flat index running over all
 * rows. The marks themselves live in the view model, and each way of toggling ends in
 * toggleTile().
 */
#include "app/features/photos/photo_group_list.h"

#include <QAccessibleWidget>
#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "app/core/language/byte_count_format.h"
#include "app/features/photos/model/photos_view_model.h"
#include "app/features/photos/photo_thumbnail_cache.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kKeeperLabel = "This photo stays";
constexpr const char* kTileHint = "Marks this photo for deletion.";
constexpr int kKeeperPadding = 4;
constexpr int kLineSpacing = 4;

QString sizeLine(const PhotoSample& photo) {
    // Each arg() fills the lowest marker left, so the order of the calls matters. A photo of 4032
    // by 3024 begins "4032×3024 · ", and a negative byte count is written as zero.
    return QStringLiteral("%1×%2 · %3")
        .arg(photo.pixelWidth)
        .arg(photo.pixelHeight)
        .arg(QString::fromStdString(formatByteCount(std::max<std::int64_t>(0, photo.byteSize))));
}

QString fileNameOf(const PhotoSample& photo) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole id is the name.
    // "a/b/c.jpg" gives "c.jpg".
    return QString::fromStdString(photo.id.substr(photo.id.rfind('/') + 1));
}

class PhotoGroupDelegate : public QStyledItemDelegate {
public:
    // The view is also the QObject parent, so it deletes the delegate.
    explicit PhotoGroupDelegate(PhotoGroupListView& view) : QStyledItemDelegate(&view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The height comes from the view's cached layout, the same one that places the tiles when
        // painting, so a row is as tall as its wrapped lines need.
        return {option.rect.width(), view_.rowHeight(view_.groupModel().group(index.row()))};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        view_.paintRow(*painter, option.rect, view_.groupModel().group(index.row()), index.row());
    }

private:
    PhotoGroupListView& view_;
};

}  // namespace

// The model ------------------------------------------------------------------------------------------------

void PhotoGroupListModel::setGroups(std::vector<PhotoGroup> groups) {
    // The groups are swapped between the two calls because endResetModel() emits modelReset, and
    // the view's handler for it already counts the tiles of the new groups.
    beginResetModel();
    groups_ = std::move(groups);
    endResetModel();
}

int PhotoGroupListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows, so a valid parent reports none.
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QVariant PhotoGroupListModel::data(const QModelIndex& index, int role) const {
    // The only role answered is the display text: the file names joined in the order the tiles are
    // drawn, keeper first.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    QStringList names;
    for (const PhotoSample& member : PhotoGroupListView::orderedMembers(group(index.row())))
        names << fileNameOf(member);
    return names.join(QStringLiteral(", "));
}

// What assistive technologies see --------------------------------------------------------------------------

namespace {

// One photo tile: named by its file, size and date; selected when marked for deletion; pressing or
// toggling it marks or unmarks the photo.
class PhotoTileElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The index is the flat one over all rows. The element keeps no copy of the photo; each answer
    // looks the tile up again through the view.
    PhotoTileElement(PhotoGroupListView* view, int index) : view_(view), index_(index) {}

    int index() const { return index_; }
    // A tile answers only while its view lives (and is not being destroyed) and still has that tile.
    bool isValid() const override {
        return view_ && view_->answersForTiles() && index_ >= 0 && index_ < view_->tileCount();
    }
    // No QObject stands behind a tile, so Qt cannot create its element through the factory;
    // tileElement() creates and registers it by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        // Asking Qt for the view's interface returns the list element made by the factory below,
        // which ties the tile into the tree.
        return isValid() ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        const std::optional<PhotoTilePlace> place = isValid() ? view_->tilePlace(index_) : std::nullopt;
        if (!place) return {};
        switch (kind) {
            case QAccessible::Name:
                return view_->tileName(*place);
            case QAccessible::Description:
                // When identifiers are exposed the description carries the photo's id in place of
                // the hint; the hint can still be read as Help.
                if (identifiersExposed())
                    return QStringLiteral("photos.tile.") +
                           QString::fromStdString(view_->photoAt(*place)->id);
                return localizedText(kTileHint);
            case QAccessible::Help:
                return localizedText(kTileHint);
            default:
                return {};
        }
    }

    QRect rect() const override {
        const std::optional<PhotoTilePlace> place = isValid() ? view_->tilePlace(index_) : std::nullopt;
        if (!place) return {};
        // Clipped to the viewport and then moved to screen coordinates, which is what
        // accessibility expects. A tile scrolled out of sight has an empty rectangle here and is
        // reported as offscreen in state().
        const QRect box = view_->tileRect(place->row, place->tile).intersected(view_->viewport()->rect());
        if (box.isEmpty()) return {};
        return {view_->viewport()->mapToGlobal(box.topLeft()), box.size()};
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const std::optional<PhotoTilePlace> place = isValid() ? view_->tilePlace(index_) : std::nullopt;
        if (!place) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.selected = view_->tileSelected(*place);
        // Both conditions are needed: the view remembers its focused tile even while another
        // widget has the keyboard.
        state.focused = view_->hasFocus() && view_->focusedTile() == place;
        state.offscreen = !view_->isVisible() ||
                          !view_->tileRect(place->row, place->tile).intersects(view_->viewport()->rect());
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: with two base classes the action part
        // sits at another address than the object itself, and the caller reads the pointer as that
        // part.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {QStringLiteral("Space")}; }
    void doAction(const QString& name) override {
        // Press and toggle do the same thing; any other action name is ignored.
        if (name != pressAction() && name != toggleAction()) return;
        if (const std::optional<PhotoTilePlace> place = isValid() ? view_->tilePlace(index_) : std::nullopt)
            view_->toggleTile(*place);
    }

private:
    // Becomes null by itself when the view is destroyed, so an element that outlives the view
    // reports itself invalid.
    QPointer<PhotoGroupListView> view_;
    int index_;
};

// The list: one child a tile, over all its groups, in reading order.
class PhotoGroupListElement : public QAccessibleWidget {
public:
    explicit PhotoGroupListElement(PhotoGroupListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    // The view while it can answer for its tiles; null once it is gone or going.
    PhotoGroupListView* view() const {
        // The cast fails once the view's own destructor has finished and only its base classes
        // remain; answersForTiles() covers the time during that destructor.
        auto* list = qobject_cast<PhotoGroupListView*>(widget());
        return list && list->answersForTiles() ? list : nullptr;
    }
    int childCount() const override { return view() ? view()->tileCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        return view() ? view()->tileElement(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The number alone is not enough: the element must be the very one registered for that
        // index now, so one left over from earlier gives -1.
        const auto* tile = dynamic_cast<const PhotoTileElement*>(child);
        return tile && view() && view()->tileElement(tile->index()) == child ? tile->index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!view()) return nullptr;
        // The point arrives in screen coordinates, while tileAt() works in the viewport's. A point
        // on the card between tiles has no child.
        const auto hit = view()->tileAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        if (!hit) return nullptr;
        return view()->tileElement(view()->tileIndex({hit->first, hit->second}));
    }
    QAccessibleInterface* focusChild() const override {
        if (!view()) return nullptr;
        const std::optional<PhotoTilePlace> place = view()->focusedTile();
        if (!view()->hasFocus() || !place) return nullptr;
        return view()->tileElement(view()->tileIndex(*place));
    }
};

QAccessibleInterface* photoListAccessibleFactory(const QString&, QObject* object) {
    // Returning null for other objects lets Qt go on to its other factories.
    if (auto* list = qobject_cast<PhotoGroupListView*>(object)) return new PhotoGroupListElement(list);
    return nullptr;
}

void installPhotoListAccessibility() {
    static std::once_flag once;
    // The first view built installs the factory for the whole process; later ones find it done.
    std::call_once(once, [] { QAccessible::installFactory(photoListAccessibleFactory); });
}

}  // namespace

// The view
// ---------------------------------------------------------------------------------------------------

PhotoGroupListView::PhotoGroupListView(PhotosViewModel& model, PhotoThumbnailCache& thumbnails,
                                       QWidget* parent)
    : QListView(parent), model_(model), thumbnails_(thumbnails), groups_(this) {
    installPhotoListAccessibility();
    // setModel() comes before the modelReset connection below, so Qt's own reset handling is
    // connected first and runs before the lambda.
    setModel(&groups_);
    setItemDelegate(new PhotoGroupDelegate(*this));
    setSpacing(kRowSpacing / 2);
    // Qt's selection works on whole rows, here whole groups. The marks are on single photos and
    // are kept in the view model instead.
    setSelectionMode(QAbstractItemView::NoSelection);
    // scrollToTile() adds pixel distances to the scroll bar's value, so the bar has to count in
    // pixels and not in rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the rows' wrapping never changes with the bar coming and going.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setLayoutMode(QListView::Batched);
    // In batched mode rows are laid out 200 at a time with the event loop running in between, so a
    // long list does not block the window.
    setBatchSize(200);
    // A thumbnail that arrives late needs only a repaint, because paintRow() asks the cache for
    // the image each time it draws. The overload picks the update() without arguments.
    connect(&thumbnails_, &PhotoThumbnailCache::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    connect(&groups_, &QAbstractItemModel::modelReset, this, [this] {
        // The elements go first: they are keyed by flat index, and after a reset the same index
        // may mean another photo.
        forgetElements();
        layouts_.clear();
        sizeLines_.clear();
        firstTile_.clear();
        // Running totals, with the grand total as an extra last entry. Groups of 3, 2 and 4 photos
        // give 0, 3, 5, 9, from which tileCount() reads 9 and tilePlace() finds the row.
        int first = 0;
        for (int row = 0; row < groups_.rowCount(); ++row) {
            firstTile_.push_back(first);
            first += static_cast<int>(groups_.group(row).members.size());
        }
        firstTile_.push_back(first);
        // A focused place that no longer exists moves to the last tile. In an empty list
        // tilePlace(0) finds nothing, so the focus is cleared.
        if (focused_ && !photoAt(*focused_)) focused_ = tilePlace(std::max(0, tileCount() - 1));
        if (focused_) announceFocus();
    });
}

PhotoGroupListView::~PhotoGroupListView() {
    // The tiles' elements end with the view: none is made again while its parts are torn down.
    closing_ = true;
    forgetElements();
}

void PhotoGroupListView::refresh() {
    std::vector<PhotoGroup> visible;
    // The groups are copied, so the list goes on showing a consistent state while the view model
    // changes, until the next refresh.
    for (const PhotoGroup* group : model_.visibleGroups()) visible.push_back(*group);
    bool same = static_cast<int>(visible.size()) == groups_.rowCount();
    for (std::size_t i = 0; same && i < visible.size(); ++i)
        same = visible[i] == groups_.group(static_cast<int>(i));
    // With equal groups the model is left alone: layouts, elements and scroll position stay, and a
    // repaint is enough to show changed marks.
    if (same) {
        // The selection may have changed: the tiles a screen reader has met say so.
        if (QAccessible::isActive()) {
            // In a state change event a set flag means that this state has changed, not that it is
            // now on. The listener reads the new value from the element's state().
            QAccessible::State changed;
            changed.selected = true;
            // A screen reader answering an event may ask for other tiles' elements: the ones to tell
            // are taken first.
            std::vector<QAccessible::Id> told;
            for (const auto& [index, id] : elements_) told.push_back(id);
            for (const QAccessible::Id id : told) {
                // A listener called for an earlier tile may have caused this one to be dropped, so
                // each id is looked up again just before use.
                QAccessibleInterface* element = QAccessible::accessibleInterface(id);
                if (!element) continue;
                QAccessibleStateChangeEvent event(element, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
        viewport()->update();
        return;
    }
    const int scrolled = verticalScrollBar()->value();
    // The same first group is taken to mean the same list with changes further down, so the
    // reader's position is kept. This must be worked out before the next line, which replaces the
    // old groups and empties the vector.
    const bool grew = !visible.empty() && groups_.rowCount() > 0 && visible.front().id == groups_.group(0).id;
    groups_.setGroups(std::move(visible));
    if (grew) verticalScrollBar()->setValue(scrolled);
}

// Puts the keeper in front and leaves the rest in group order: a, b, c with keeper c becomes c, a,
// b. A keeper id that matches no member changes nothing. photoAt() follows the same order without
// copying, and the two must stay in step or a click would mark another photo than the one drawn.
std::vector<PhotoSample> PhotoGroupListView::orderedMembers(const PhotoGroup& group) {
    if (!group.keeperID) return group.members;
    std::vector<PhotoSample> ordered;
    ordered.reserve(group.members.size());
    for (const PhotoSample& member : group.members)
        if (member.id == *group.keeperID) ordered.push_back(member);
    for (const PhotoSample& member : group.members)
        if (member.id != *group.keeperID) ordered.push_back(member);
    return ordered;
}

int PhotoGroupListView::keeperLabelHeight() const {
    // Used for both the layout and the painting, so the font here must stay the one paintRow()
    // draws the label with.
    return QFontMetrics(textStyleFont(TextStyle::caption, QFont::DemiBold)).height();
}

int PhotoGroupListView::sizeLineHeight() const {
    return QFontMetrics(textStyleFont(TextStyle::caption2)).height();
}

int PhotoGroupListView::layoutWidth() const {
    // The lower bound is what a keeper tile needs between the paddings, so even a very narrow
    // window gives a usable row.
    return std::max(kKeeperSide + 2 * kKeeperPadding + 2 * kRowPadding, viewport()->width() - 2 * spacing());
}

const PhotoGroupListView::RowLayout& PhotoGroupListView::layoutOf(const PhotoGroup& group) const {
    const int width = layoutWidth();
    RowLayout& layout = layouts_[group.id];
    // The width stored in the entry tells whether it is still good. A group whose members changed
    // under the same id is not noticed here; the model reset and changeEvent() clear the cache for
    // that.
    if (layout.width == width) return layout;
    layout = RowLayout{};
    layout.width = width;
    // These sums must match the steps paintRow() takes down a tile: thumbnail, gap, size line, and
    // for the keeper also the label and its padding. A line added in one place only would be cut
    // off or leave a hole.
    const int plainHeight = kTileSide + kLineSpacing + sizeLineHeight();
    const int keeperHeight = kKeeperPadding + kKeeperSide + kLineSpacing + keeperLabelHeight() +
                             kLineSpacing + sizeLineHeight() + kKeeperPadding;
    const int right = width - kRowPadding;
    int x = kRowPadding;
    int y = kRowPadding;
    int lineHeight = 0;
    int line = 0;
    for (const PhotoSample& member : orderedMembers(group)) {
        const bool keeper = group.keeperID && member.id == *group.keeperID;
        // A column as wide as its widest line: the size line may be wider than a small thumbnail.
        const int tileWidth =
            keeper ? kKeeperSide + 2 * kKeeperPadding : std::max(kTileSide, sizeLineOf(member).width + 2);
        const int tileHeight = keeper ? keeperHeight : plainHeight;
        // The first tile of a line is placed even if it is too wide, or an empty line would come
        // before it. With the right edge at 400, a tile 90 wide at x 320 would end at 410, so it
        // starts the next line.
        if (x > kRowPadding && x + tileWidth > right) {
            x = kRowPadding;
            y += lineHeight + kTileSpacing;
            lineHeight = 0;
            ++line;
        }
        layout.boxes.emplace_back(x, y, tileWidth, tileHeight);
        // Runs parallel to the boxes: entry i is the line of tile i. neighbour() uses it to move
        // up and down.
        layout.lines.push_back(line);
        // The tallest tile sets the height of its line, so plain tiles that share a line with the
        // keeper have free space below them.
        lineHeight = std::max(lineHeight, tileHeight);
        x += tileWidth + kTileSpacing;
    }
    // A group without photos still gets the height of one plain line, so its card does not
    // collapse.
    layout.height = layout.boxes.empty() ? 2 * kRowPadding + plainHeight : y + lineHeight + kRowPadding;
    return layout;
}

const PhotoGroupListView::SizeLine& PhotoGroupListView::sizeLineOf(const PhotoSample& photo) const {
    // Photos with equal dimensions and byte count share one entry. A new entry has empty text, and
    // a written one never does, so emptiness marks what still has to be measured.
    SizeLine& line = sizeLines_[{photo.pixelWidth, photo.pixelHeight, photo.byteSize}];
    if (line.text.isEmpty()) {
        line.text = sizeLine(photo);
        line.width = QFontMetrics(textStyleFont(TextStyle::caption2)).horizontalAdvance(line.text);
    }
    return line;
}

int PhotoGroupListView::rowHeight(const PhotoGroup& group) const { return layoutOf(group).height; }

QRect PhotoGroupListView::cardRect(int row) const {
    if (row < 0 || row >= groups_.rowCount()) return {};
    // The item's rect reaches the viewport's far edge; the card is drawn inside the spacing on both sides.
    const QRect item = visualRect(groups_.index(row));
    return {item.left(), item.top(), layoutWidth(), item.height()};
}

QRect PhotoGroupListView::tileRect(int row, int tile) const {
    if (row < 0 || row >= groups_.rowCount()) return {};
    const RowLayout& layout = layoutOf(groups_.group(row));
    // A row or tile out of range gives a null rectangle, which callers see as nothing to scroll
    // to, hit or paint.
    if (tile < 0 || tile >= static_cast<int>(layout.boxes.size())) return {};
    const QRect card = cardRect(row);
    QRect box = layout.boxes[static_cast<std::size_t>(tile)];
    // Boxes are stored left to right and mirrored only here. In a card 300 wide, a box covering 10
    // to 59 moves to 300 - 59 - 1 = 240 and ends at 289, again 10 pixels from the edge.
    if (isRightToLeft()) box.moveLeft(card.width() - box.right() - 1);
    return box.translated(card.topLeft());
}

std::optional<std::pair<int, int>> PhotoGroupListView::tileAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return std::nullopt;
    const int count = static_cast<int>(groups_.group(index.row()).members.size());
    for (int tile = 0; tile < count; ++tile) {
        // Only the tiles themselves count; the gaps and the card's padding hit nothing.
        if (tileRect(index.row(), tile).contains(point)) return std::pair{index.row(), tile};
    }
    return std::nullopt;
}

int PhotoGroupListView::tileCount() const { return firstTile_.empty() ? 0 : firstTile_.back(); }

std::optional<PhotoTilePlace> PhotoGroupListView::tilePlace(int index) const {
    if (index < 0 || index >= tileCount()) return std::nullopt;
    // Finds the first row starting after the index; the row before it holds the tile. With starts
    // 0, 3, 5, 9, index 4 stops at 5 in position 2, so it is row 1, tile 4 - 3 = 1. An empty group
    // shares its start with the next one and is passed over.
    const auto after = std::upper_bound(firstTile_.begin(), firstTile_.end(), index);
    const int row = static_cast<int>(after - firstTile_.begin()) - 1;
    return PhotoTilePlace{row, index - firstTile_[static_cast<std::size_t>(row)]};
}

int PhotoGroupListView::tileIndex(PhotoTilePlace place) const {
    // The inverse of tilePlace(). The check also guards the array access below it, since a place
    // may be older than the current groups.
    if (!photoAt(place)) return -1;
    return firstTile_[static_cast<std::size_t>(place.row)] + place.tile;
}

// The pointer leads into the model's own groups and is good only until the next setGroups().
const PhotoSample* PhotoGroupListView::photoAt(PhotoTilePlace place) const {
    if (place.row < 0 || place.row >= groups_.rowCount() || place.tile < 0) return nullptr;
    const PhotoGroup& group = groups_.group(place.row);
    if (place.tile >= static_cast<int>(group.members.size())) return nullptr;
    // Keeper first: the keeper, then the others in group order.
    const auto isKeeper = [&](const PhotoSample& m) { return group.keeperID && m.id == *group.keeperID; };
    const bool hasKeeper = std::any_of(group.members.begin(), group.members.end(), isKeeper);
    if (!hasKeeper) return &group.members[static_cast<std::size_t>(place.tile)];
    if (place.tile == 0) return &*std::find_if(group.members.begin(), group.members.end(), isKeeper);
    // Counts the members other than the keeper, starting from 1 because tile 0 is the keeper. For
    // a, b, c with keeper b, tile 2 counts a as 1, skips b and counts c as 2.
    int seen = 0;
    for (const PhotoSample& member : group.members) {
        if (isKeeper(member)) continue;
        if (++seen == place.tile) return &member;
    }
    return nullptr;
}

bool PhotoGroupListView::tileSelected(PhotoTilePlace place) const {
    const PhotoSample* photo = photoAt(place);
    return photo && model_.selection().contains(photo->id);
}

QString PhotoGroupListView::tileName(PhotoTilePlace place) const {
    const PhotoSample* photo = photoAt(place);
    if (!photo) return {};
    QStringList parts{fileNameOf(*photo), sizeLine(*photo)};
    if (photo->creationDate) {
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(photo->creationDate->time_since_epoch());
        // QDateTime takes milliseconds since 1970 and shows them in local time; the locale chooses
        // the short form.
        parts << QLocale().toString(QDateTime::fromMSecsSinceEpoch(since.count()), QLocale::ShortFormat);
    }
    const PhotoGroup& group = groups_.group(place.row);
    if (group.keeperID && photo->id == *group.keeperID) parts << localizedText(kKeeperLabel);
    return parts.join(QStringLiteral(", "));
}

void PhotoGroupListView::toggleTile(PhotoTilePlace place) {
    // Mouse, keys and accessibility actions all end here. A place that no longer has a photo is
    // ignored.
    if (const PhotoSample* photo = photoAt(place)) model_.toggleSelection(photo->id);
}

QAccessibleInterface* PhotoGroupListView::tileElement(int index) const {
    if (closing_ || index < 0 || index >= tileCount()) return nullptr;
    // An element is reused as long as Qt still knows its id, so a screen reader meets the same
    // object for the same tile. If Qt has dropped it, a new one takes over the entry.
    if (const auto found = elements_.find(index); found != elements_.end()) {
        if (QAccessibleInterface* element = QAccessible::accessibleInterface(found->second)) return element;
    }
    auto* element = new PhotoTileElement(const_cast<PhotoGroupListView*>(this), index);
    // Registering hands the element to Qt, which owns it from then on. It is therefore removed
    // through deleteAccessibleInterface() and never with a plain delete.
    elements_[index] = QAccessible::registerAccessibleInterface(element);
    return element;
}

void PhotoGroupListView::forgetElements() {
    // The map is emptied before the first element is deleted, so anything that looks into it
    // meanwhile finds no id of a dying element.
    for (const auto& [index, id] : std::exchange(elements_, {})) QAccessible::deleteAccessibleInterface(id);
}

void PhotoGroupListView::announceFocus() const {
    // Without an active assistive technology nothing is announced, which also avoids creating
    // elements nobody asked for.
    if (!QAccessible::isActive() || !hasFocus() || !focused_) return;
    if (QAccessibleInterface* element = tileElement(tileIndex(*focused_))) {
        QAccessibleEvent event(element, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void PhotoGroupListView::setFocusedTile(PhotoTilePlace place) {
    if (!photoAt(place)) return;
    focused_ = place;
    // Scrolling comes before the announcement, because the element's rectangle is clipped to the
    // viewport and would be empty for a tile still out of sight.
    scrollToTile(place);
    viewport()->update();
    announceFocus();
}

void PhotoGroupListView::scrollToTile(PhotoTilePlace place) {
    const QRect box = tileRect(place.row, place.tile);
    if (box.isNull()) return;
    const QRect shown = viewport()->rect();
    QScrollBar* bar = verticalScrollBar();
    // A tile above the view is brought down to one padding below the top edge. One below is
    // brought up by the smaller of two distances: until its bottom shows, or until its top is one
    // padding from the upper edge. So a tile taller than the view shows its top.
    if (box.top() < shown.top())
        bar->setValue(bar->value() + box.top() - shown.top() - kRowPadding);
    else if (box.bottom() > shown.bottom())
        bar->setValue(bar->value() + std::min(box.bottom() - shown.bottom() + kRowPadding,
                                              box.top() - shown.top() - kRowPadding));
}

std::optional<PhotoTilePlace> PhotoGroupListView::neighbour(PhotoTilePlace from, int key) const {
    const int index = tileIndex(from);
    if (index < 0) return std::nullopt;
    const bool mirrored = isRightToLeft();
    if (key == Qt::Key_Home) return tilePlace(0);
    if (key == Qt::Key_End) return tilePlace(tileCount() - 1);
    if (key == Qt::Key_Right || key == Qt::Key_Left) {
        // Right moves forward and Left back; in a right-to-left layout the two swap. At either end
        // tilePlace() gets an index out of range and returns nothing, so the arrows stop and do
        // not wrap.
        const bool forward = (key == Qt::Key_Right) != mirrored;
        return tilePlace(index + (forward ? 1 : -1));
    }
    // Up and down: the tile of the line above or below (in this group, else the next group's nearest
    // line) whose middle is closest to this one's.
    const bool down = key == Qt::Key_Down;
    const RowLayout& here = layoutOf(groups_.group(from.row));
    const int line = here.lines[static_cast<std::size_t>(from.tile)];
    // Middles are compared in the unmirrored layout. Cards are equally wide, so mirroring would
    // change both sides alike and leave the distances as they are.
    const int middle = here.boxes[static_cast<std::size_t>(from.tile)].center().x();
    int row = from.row;
    int wanted = line + (down ? 1 : -1);
    const int lastLine = here.lines.empty() ? 0 : here.lines.back();
    if (wanted < 0 || wanted > lastLine) {
        row += down ? 1 : -1;
        if (row < 0 || row >= groups_.rowCount()) return std::nullopt;
        const RowLayout& there = layoutOf(groups_.group(row));
        if (there.lines.empty()) return std::nullopt;
        // Entering the next group from above starts at its first line, and entering from below at
        // its last.
        wanted = down ? 0 : there.lines.back();
    }
    const RowLayout& target = layoutOf(groups_.group(row));
    std::optional<PhotoTilePlace> best;
    int bestDistance = 0;
    for (int tile = 0; tile < static_cast<int>(target.boxes.size()); ++tile) {
        if (target.lines[static_cast<std::size_t>(tile)] != wanted) continue;
        const int distance = std::abs(target.boxes[static_cast<std::size_t>(tile)].center().x() - middle);
        // The strict comparison keeps the earlier tile on a tie: from a middle at 100, tiles
        // centred at 60 and 140 are both 40 away and the one at 60 wins.
        if (!best || distance < bestDistance) {
            best = PhotoTilePlace{row, tile};
            bestDistance = distance;
        }
    }
    return best;
}

void PhotoGroupListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is masked out, so the keypad's arrows and Enter work like the others. With
    // Shift, Ctrl or Alt held the key is passed on.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && tileCount() > 0) {
        if (!focused_) focused_ = tilePlace(0);
        switch (key) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                // At the edge of the list there is no next tile, yet the event is still accepted,
                // so the arrow key does not scroll the list or reach the parent instead.
                if (const std::optional<PhotoTilePlace> next = neighbour(*focused_, key))
                    setFocusedTile(*next);
                event->accept();
                return;
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                toggleTile(*focused_);
                event->accept();
                return;
            default:
                break;
        }
    }
    // Page Up and Page Down scroll; everything else goes to the screen.
    QAbstractScrollArea::keyPressEvent(event);
}

void PhotoGroupListView::focusInEvent(QFocusEvent* event) {
    // Not the item view's own handling: it makes a whole group current and tells assistive technologies
    // so, where the list's elements are its photos.
    QAbstractScrollArea::focusInEvent(event);
    if (!focused_ && tileCount() > 0) focused_ = tilePlace(0);
    // Focus gained by a click must not scroll: the press gives focus and the release looks up the
    // tile, so a scroll in between would put another tile under the pointer.
    if (focused_ && event->reason() != Qt::MouseFocusReason) scrollToTile(*focused_);
    viewport()->update();
    announceFocus();
}

void PhotoGroupListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Repaints to take away the focus ring, which is drawn only while the view has focus.
    viewport()->update();
}

void PhotoGroupListView::currentChanged(const QModelIndex&, const QModelIndex&) {
    // The list has no current group: the keyboard acts on one photo (`focusedTile`).
}

void PhotoGroupListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // The size lines are written and measured anew in the new language or font.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::FontChange) {
        // Both caches go together, since the widths of the size lines decide how wide the tiles
        // are and where they wrap.
        sizeLines_.clear();
        layouts_.clear();
        scheduleDelayedItemsLayout();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) cardPictures_.clear();
}

// A change of height alone leaves the width as it was, so the rows are not laid out again.
void PhotoGroupListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A new width wraps the rows anew, so their heights change.
    if (!layouts_.empty() && layouts_.begin()->second.width != layoutWidth()) scheduleDelayedItemsLayout();
}

void PhotoGroupListView::mousePressEvent(QMouseEvent* event) {
    // The base class is not called, so a press makes no row current and starts no selection; it
    // only takes the focus.
    if (event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
    event->accept();
}

void PhotoGroupListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto hit = tileAt(event->position().toPoint())) {
        // Set directly and not through setFocusedTile(), which would scroll the list under the
        // pointer.
        focused_ = PhotoTilePlace{hit->first, hit->second};
        toggleTile(*focused_);
        viewport()->update();
    }
    event->accept();
}

const QPixmap& PhotoGroupListView::cardPicture(QSize size, const QPainter& painter) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The key holds what the cached picture depends on here: card size, pixel density, light or
    // dark appearance, and whether transparency is reduced. Anything else that alters the card has
    // to clear the cache, as changeEvent() does.
    const CardKey key{size.width(), size.height(), ratio, Palette::appearanceOf(this), reduceTransparency()};
    if (const auto found = cardPictures_.find(key); found != cardPictures_.end()) return found->second;
    // Rows come in a few heights; a list that meets many more draws again what it needs.
    if (cardPictures_.size() >= kCardPictures) cardPictures_.clear();
    const int margin = kCardPictureMargin;
    // The picture is larger than the card by the margin on each side and counted in device pixels.
    // A card of 300 by 200 with a margin of 10 at ratio 2 gives 640 by 440.
    QPixmap picture((QSizeF(size + QSize(2 * margin, 2 * margin)) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the panel is drawn on it.
    picture.fill(Qt::transparent);
    QPainter card(&picture);
    card.setRenderHint(QPainter::Antialiasing);
    paintGlassPanel(card, QRectF(QPointF(margin, margin), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 20,
                    this);
    // The painter has to let go of the pixmap before it is moved into the cache.
    card.end();
    // The reference holds only until the cache is next cleared, so the caller should draw with it
    // at once.
    return cardPictures_.emplace(key, std::move(picture)).first->second;
}

void PhotoGroupListView::paintRow(QPainter& painter, const QRect& rect, const PhotoGroup& group,
                                  int row) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int margin = kCardPictureMargin;
    // Drawn before the clip is set, because the picture's margin lies outside the card. The shift
    // by the margin puts the panel exactly on the row's rectangle.
    painter.drawPixmap(rect.topLeft() - QPoint(margin, margin), cardPicture(rect.size(), painter));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), 20, 20);
    painter.setClipPath(clip);

    const QColor accent = Palette::accent(this);
    const QColor success = Palette::success(this);
    const QColor primary = primaryTextColor(this);
    const QColor secondary = Palette::secondaryText(this);
    QColor placeholder = primary;
    placeholder.setAlphaF(0.1f);
    const QFont keeperFont = textStyleFont(TextStyle::caption, QFont::DemiBold);
    const QFont sizeFont = textStyleFont(TextStyle::caption2);
    // The position in this list is also the tile number given to tileRect(), so both must use the
    // keeper-first order, and the row must be that of this very group.
    const std::vector<PhotoSample> members = orderedMembers(group);
    const PhotoIDSet& selection = model_.selection();
    PhotoThumbnailCache& thumbnails = thumbnails_;

    for (int tile = 0; tile < static_cast<int>(members.size()); ++tile) {
        const QRect box = tileRect(row, tile);
        if (!box.intersects(rect)) continue;
        const PhotoSample& photo = members[static_cast<std::size_t>(tile)];
        const bool keeper = group.keeperID && photo.id == *group.keeperID;
        const bool selected = selection.contains(photo.id);
        const int side = keeper ? kKeeperSide : kTileSide;
        const qreal radius = keeper ? 12 : 8;
        const int inset = keeper ? kKeeperPadding : 0;

        if (keeper) {
            QColor wash = success;
            wash.setAlphaF(0.12f);
            QPainterPath background;
            background.addRoundedRect(QRectF(box), 12, 12);
            painter.fillPath(background, wash);
        }
        // QRect's right() is the last pixel inside, hence the + 1. With the box ending at 289, an
        // inset of 4 and a side of 50, the thumbnail starts at 236 and ends at 285, leaving 4
        // pixels.
        const QRect thumb(isRightToLeft() ? box.right() - inset - side + 1 : box.left() + inset,
                          box.top() + inset, side, side);
        QPainterPath thumbShape;
        thumbShape.addRoundedRect(QRectF(thumb), radius, radius);
        // The pale placeholder is painted first and remains visible as long as the cache returns a
        // null image.
        painter.fillPath(thumbShape, placeholder);
        const QImage image = thumbnails.thumbnail(photo.id);
        if (!image.isNull()) {
            painter.save();
            // Intersecting keeps the card's rounded clip in force along with the thumbnail's, and
            // the restore below brings back the card's clip alone.
            painter.setClipPath(thumbShape, Qt::IntersectClip);
            painter.drawImage(QRectF(thumb), image);
            painter.restore();
        }
        // The selection border, drawn inside the thumbnail.
        if (selected) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
            // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 brings its outer
            // edge onto the thumbnail's edge.
            painter.drawRoundedRect(QRectF(thumb).adjusted(1, 1, -1, -1), 8, 8);
        }
        // The mark over the trailing top corner.
        const int markSide = 20;
        const QRect mark(isRightToLeft() ? thumb.left() + 6 : thumb.right() - 6 - markSide + 1,
                         thumb.top() + 6, markSide, markSide);
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(0.33f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        // A dark disc, wider by 1 on each side and reaching 2 further down, lies under the mark so
        // that its white lines stand out on a bright photo.
        painter.drawEllipse(QRectF(mark).adjusted(-1, 0, 1, 2));
        if (selected) {
            painter.setBrush(accent);
            painter.drawEllipse(QRectF(mark));
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = QRectF(mark).center();
            painter.drawPolyline(
                QPolygonF({c + QPointF(-4.5, 0), c + QPointF(-1.5, 3.5), c + QPointF(4.5, -3.5)}));
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawEllipse(QRectF(mark).adjusted(1, 1, -1, -1));
        }

        // The keyboard's tile: a ring in the palette's highlight around its thumbnail.
        if (hasFocus() && focused_ == PhotoTilePlace{row, tile}) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5));
            // The path runs 3 outside the thumbnail with a pen of 2.5, so the ring covers 1.75 to
            // 4.25 and leaves the image and the selection border free.
            painter.drawRoundedRect(QRectF(thumb).adjusted(-3, -3, 3, 3), radius + 3, radius + 3);
        }

        int y = thumb.bottom() + 1 + kLineSpacing;
        const int textLeft = box.left() + inset;
        const int textWidth = box.width() - 2 * inset;
        if (keeper) {
            const int height = keeperLabelHeight();
            const QRect line(textLeft, y, textWidth, height);
            const QIcon star = tintedSymbolIcon(QStringLiteral("star.fill"), success);
            // Four less than the line's height and placed 2 down, so the star is centred in the
            // line.
            const int starSide = height - 4;
            const QRect starRect(isRightToLeft() ? line.right() - starSide + 1 : line.left(), line.top() + 2,
                                 starSide, starSide);
            star.paint(&painter, starRect);
            painter.setFont(keeperFont);
            painter.setPen(success);
            // The label takes what remains beside the star and a gap of 4, on whichever side the
            // reading direction leaves free; a longer translation is cut with an ellipsis.
            const QRect textRect = line.adjusted(isRightToLeft() ? 0 : starSide + 4, 0,
                                                 isRightToLeft() ? -(starSide + 4) : 0, 0);
            painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading,
                             QFontMetrics(keeperFont)
                                 .elidedText(localizedText(kKeeperLabel), Qt::ElideRight, textRect.width()));
            y += height + kLineSpacing;
        }
        painter.setFont(sizeFont);
        painter.setPen(keeper ? primary : secondary);
        const QRect line(textLeft, y, textWidth, sizeLineHeight());
        // Plain tiles were laid out at least as wide as this text, so it fits them. The keeper's
        // width is fixed, so there a long line is shortened.
        const SizeLine& size = sizeLineOf(photo);
        painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeading,
                         size.width <= line.width()
                             ? size.text
                             : QFontMetrics(sizeFont).elidedText(size.text, Qt::ElideRight, line.width()));
    }
    // Gives back the clip, pen, brush and font, so the next row starts with the painter as this
    // one found it.
    painter.restore();
}

}  // namespace novra
