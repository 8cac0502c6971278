#include "app/features/photos/photo_group_list.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "app/core/language/byte_count_format.h"
#include "app/features/photos/model/photo_selection.h"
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
    return QStringLiteral("%1×%2 · ≈%3")
        .arg(photo.pixelWidth)
        .arg(photo.pixelHeight)
        .arg(QString::fromStdString(formatByteCount(estimatedBytesOfPhoto(photo))));
}

class PhotoGroupDelegate : public QStyledItemDelegate {
public:
    explicit PhotoGroupDelegate(PhotoGroupListView& view) : QStyledItemDelegate(&view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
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
    beginResetModel();
    groups_ = std::move(groups);
    endResetModel();
}

int PhotoGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QVariant PhotoGroupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PhotoGroup& shown = group(index.row());
    switch (role) {
        case Qt::AccessibleTextRole:
        case Qt::DisplayRole: {
            QStringList names;
            for (const PhotoSample& member : PhotoGroupListView::orderedMembers(shown))
                names << QString::fromStdString(member.id.substr(member.id.rfind('/') + 1));
            return names.join(QStringLiteral(", "));
        }
        case Qt::AccessibleDescriptionRole: {
            if (!identifiersExposed()) return localizedText(kTileHint);
            QStringList ids;
            for (const PhotoSample& member : PhotoGroupListView::orderedMembers(shown))
                ids << QStringLiteral("photos.tile.") + QString::fromStdString(member.id);
            return ids.join(QLatin1Char(' '));
        }
        default:
            return {};
    }
}

// The view
// ---------------------------------------------------------------------------------------------------

PhotoGroupListView::PhotoGroupListView(PhotosViewModel& model, PhotoThumbnailCache& thumbnails,
                                       QWidget* parent)
    : QListView(parent), model_(model), thumbnails_(thumbnails), groups_(this) {
    setModel(&groups_);
    setItemDelegate(new PhotoGroupDelegate(*this));
    setSpacing(kRowSpacing / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    connect(&thumbnails_, &PhotoThumbnailCache::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
}

void PhotoGroupListView::refresh() {
    std::vector<PhotoGroup> visible;
    for (const PhotoGroup* group : model_.visibleGroups()) visible.push_back(*group);
    bool same = static_cast<int>(visible.size()) == groups_.rowCount();
    for (std::size_t i = 0; same && i < visible.size(); ++i)
        same = visible[i] == groups_.group(static_cast<int>(i));
    if (same) {
        viewport()->update();  // the selection may have changed
        return;
    }
    const int scrolled = verticalScrollBar()->value();
    const bool grew = !visible.empty() && groups_.rowCount() > 0 && visible.front().id == groups_.group(0).id;
    groups_.setGroups(std::move(visible));
    if (grew) verticalScrollBar()->setValue(scrolled);
}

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
    return QFontMetrics(textStyleFont(TextStyle::caption, QFont::DemiBold)).height();
}

int PhotoGroupListView::sizeLineHeight() const {
    return QFontMetrics(textStyleFont(TextStyle::caption2)).height();
}

int PhotoGroupListView::rowHeight(const PhotoGroup& group) const {
    const int plain = kTileSide + kLineSpacing + sizeLineHeight();
    const bool hasKeeper =
        group.keeperID && std::any_of(group.members.begin(), group.members.end(),
                                      [&](const PhotoSample& m) { return m.id == *group.keeperID; });
    const int keeper = hasKeeper ? kKeeperPadding + kKeeperSide + kLineSpacing + keeperLabelHeight() +
                                       kLineSpacing + sizeLineHeight() + kKeeperPadding
                                 : 0;
    return kRowPadding * 2 + std::max(plain, keeper);
}

QRect PhotoGroupListView::tileBox(const PhotoGroup& group, int tile) const {
    const std::vector<PhotoSample> members = orderedMembers(group);
    int x = kRowPadding;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        const bool keeper = group.keeperID && members[i].id == *group.keeperID;
        // A column as wide as its widest line: the size line may be wider than a small thumbnail.
        const int lineWidth =
            QFontMetrics(textStyleFont(TextStyle::caption2)).horizontalAdvance(sizeLine(members[i])) + 2;
        const int width = keeper ? kKeeperSide + 2 * kKeeperPadding : std::max(kTileSide, lineWidth);
        const int height =
            keeper ? rowHeight(group) - 2 * kRowPadding : kTileSide + kLineSpacing + sizeLineHeight();
        if (i == tile) return {x, kRowPadding, width, height};
        x += width + kTileSpacing;
    }
    return {};
}

int PhotoGroupListView::contentWidth(const PhotoGroup& group) const {
    const int count = static_cast<int>(group.members.size());
    if (count == 0) return 0;
    const QRect last = tileBox(group, count - 1);
    return last.right() + 1 + kRowPadding;
}

int PhotoGroupListView::rowOffset(int row) const {
    if (row < 0 || row >= groups_.rowCount()) return 0;
    const auto found = offsets_.find(groups_.group(row).id);
    return found == offsets_.end() ? 0 : found->second;
}

void PhotoGroupListView::scrollRow(int row, int dx) {
    if (row < 0 || row >= groups_.rowCount()) return;
    const PhotoGroup& group = groups_.group(row);
    const int room = std::max(0, contentWidth(group) - visualRect(groups_.index(row)).width());
    offsets_[group.id] = std::clamp(rowOffset(row) + dx, 0, room);
    viewport()->update();
}

QRect PhotoGroupListView::tileRect(int row, int tile) const {
    if (row < 0 || row >= groups_.rowCount()) return {};
    const QRect card = visualRect(groups_.index(row));
    QRect box = tileBox(groups_.group(row), tile);
    if (box.isNull()) return {};
    box.translate(-rowOffset(row), 0);
    if (isRightToLeft()) box.moveLeft(card.width() - box.right() - 1);
    return box.translated(card.topLeft());
}

std::optional<std::pair<int, int>> PhotoGroupListView::tileAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return std::nullopt;
    const int count = static_cast<int>(groups_.group(index.row()).members.size());
    const QRect card = visualRect(index);
    for (int tile = 0; tile < count; ++tile) {
        if (tileRect(index.row(), tile).intersected(card).contains(point))
            return std::pair{index.row(), tile};
    }
    return std::nullopt;
}

void PhotoGroupListView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PhotoGroupListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto hit = tileAt(event->position().toPoint())) {
        const std::vector<PhotoSample> members = orderedMembers(groups_.group(hit->first));
        model_.toggleSelection(members[static_cast<std::size_t>(hit->second)].id);
    }
    event->accept();
}

void PhotoGroupListView::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0) delta = QPoint(delta.y(), 0);
    if (delta.x() != 0) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) scrollRow(index.row(), -delta.x() / 2);
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

void PhotoGroupListView::paintRow(QPainter& painter, const QRect& rect, const PhotoGroup& group,
                                  int row) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassPanel(painter, QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 20, this);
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
        const QRect thumb(isRightToLeft() ? box.right() - inset - side + 1 : box.left() + inset,
                          box.top() + inset, side, side);
        QPainterPath thumbShape;
        thumbShape.addRoundedRect(QRectF(thumb), radius, radius);
        painter.fillPath(thumbShape, placeholder);
        const QImage image = thumbnails.thumbnail(photo.id);
        if (!image.isNull()) {
            painter.save();
            painter.setClipPath(thumbShape, Qt::IntersectClip);
            painter.drawImage(QRectF(thumb), image);
            painter.restore();
        }
        // The selection border, drawn inside the thumbnail.
        if (selected) {
            painter.setPen(QPen(accent, 2));
            painter.setBrush(Qt::NoBrush);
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

        int y = thumb.bottom() + 1 + kLineSpacing;
        const int textLeft = box.left() + inset;
        const int textWidth = box.width() - 2 * inset;
        if (keeper) {
            const int height = keeperLabelHeight();
            const QRect line(textLeft, y, textWidth, height);
            const QIcon star = tintedSymbolIcon(QStringLiteral("star.fill"), success);
            const int starSide = height - 4;
            const QRect starRect(isRightToLeft() ? line.right() - starSide + 1 : line.left(), line.top() + 2,
                                 starSide, starSide);
            star.paint(&painter, starRect);
            painter.setFont(keeperFont);
            painter.setPen(success);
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
        painter.drawText(line, Qt::AlignVCenter | Qt::AlignLeading,
                         QFontMetrics(sizeFont).elidedText(sizeLine(photo), Qt::ElideRight, line.width()));
    }
    painter.restore();
}

}  // namespace novra
