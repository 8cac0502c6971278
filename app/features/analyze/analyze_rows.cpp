/*
 * Shows files and folders as list rows with a name, a size, a bar and a trash button, and lets the
 * user mark, open or trash them by mouse, keyboard or assistive technology. The model holds the
 * rows and tells the view what changed, the delegate paints them from the model's row pointer, and
 * the view turns input into calls to the Actions callbacks. Rows are known by position, so each
 * accessible element kept by the view is dropped when positions may shift. The model's executing
 * flag and each row's protection reason decide together whether a row can be trashed, and the
 * painting, the keyboard, the menu and the accessible elements consult them.
 */
#include "app/features/analyze/analyze_rows.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <mutex>
#include <utility>

#include "app/core/language/byte_count_format.h"
#include "app/features/analyze/overview_storage_landscape.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// Row height depends only on the kind of list, never on the row. The view turns on uniform item
// sizes and relies on this.
constexpr int kRowHeight = 44;
constexpr int kLargeFileRowHeight = 50;
// A minimum, not a fixed width: a longer size text takes the width it needs. With the minimum, the
// size columns of rows with short texts line up.
constexpr int kSizeColumn = 76;
constexpr int kBarWidth = 120;

QString nameOf(const AnalyzeRow& row) { return QString::fromStdString(fs::lastPathComponent(row.url)); }

// A name keeps its own direction inside a row of the other one (".local" stays ".local" in Arabic); a
// path always reads left to right.
QString isolatedName(const QString& name) { return QChar(0x2068) + name + QChar(0x2069); }
// U+2066 forces left to right, while U+2068 above takes the direction from the text itself. U+2069
// closes either one, so the surrounding text is not reordered. Both helpers are applied after
// eliding, otherwise the closing mark could be cut off.
QString isolatedPath(const QString& path) { return QChar(0x2066) + path + QChar(0x2069); }

// An absent size shows a dash, so that an unknown size is not read as zero bytes.
QString sizeOf(const AnalyzeRow& row) {
    return row.allocatedBytes ? QString::fromStdString(formatByteCount(*row.allocatedBytes))
                              : localizedText("—");
}

// A folder that cannot be read does not open.
bool opens(const AnalyzeRow& row) { return row.isDirectory && row.isReadable; }

bool isProtected(const AnalyzeRow& row) { return row.protectionReason.has_value(); }

QString trashLabel() { return localizedText("Move to Trash"); }

// The names of the rows' actions on the accessibility bus.
const QString kOpenAction = QStringLiteral("Open");

// The focus mark of the keyboard: a ring in the palette's highlight around `rect`.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QWidget* widget) {
    // Without a widget there is no palette to ask, so plain blue stands in.
    QColor ring = widget ? widget->palette().color(QPalette::Highlight) : QColor(Qt::blue);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 2));
    // The pen is 2 wide and centred on the outline, so pulling the rectangle in by 1 puts the
    // outer edge of the ring on the edge of `rect` and nothing is drawn outside it.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

}  // namespace

// The model
// -----------------------------------------------------------------------------------------------------

AnalyzeRowsModel::AnalyzeRowsModel(bool largeFiles, QObject* parent)
    : QAbstractListModel(parent), largeFiles_(largeFiles) {}

// Takes the rows over as the model's own. Equal rows cause no signal, a list that only continues
// the shown one is announced as an insertion, and anything else is a reset, which costs the view
// its current row and selection.
void AnalyzeRowsModel::setRows(std::vector<AnalyzeRow> rows) {
    const std::vector<AnalyzeRow>& shown = this->rows();
    if (rows == shown) return;
    // Needs at least one shown row and the same ids in the same order at the front. Testing the
    // sizes first also keeps std::equal from reading past the end of the new rows.
    const bool extends = rows.size() > shown.size() && !shown.empty() &&
                         std::equal(shown.begin(), shown.end(), rows.begin(),
                                    [](const AnalyzeRow& a, const AnalyzeRow& b) { return a.id == b.id; });
    if (extends) {
        // The range is inclusive: with 3 rows shown and 5 given, rows 3 to 4 are announced. count_
        // changes only after this call, so listeners still see the old row count while the change
        // is being announced.
        beginInsertRows({}, count_, static_cast<int>(rows.size()) - 1);
        own_ = std::move(rows);
        // source_ moves to own_ before shared_ is released, so it does not point into a list that
        // may be freed by the reset.
        source_ = &own_;
        shared_.reset();
        count_ = static_cast<int>(own_.size());
        endInsertRows();
        return;
    }
    beginResetModel();
    own_ = std::move(rows);
    source_ = &own_;
    shared_.reset();
    count_ = static_cast<int>(own_.size());
    endResetModel();
}

// Shows a list held jointly with others instead of a copy. A null pointer counts as an empty list,
// so source_ has a vector to point at in every case.
void AnalyzeRowsModel::showRows(std::shared_ptr<const std::vector<AnalyzeRow>> rows) {
    if (!rows) rows = std::make_shared<const std::vector<AnalyzeRow>>();
    // Read before `take` runs, because `take` moves `rows` away and leaves it null.
    const int count = static_cast<int>(rows->size());
    // The rows shown until now are let go only once the change has begun.
    const auto take = [&] {
        shared_ = std::move(rows);
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        std::vector<AnalyzeRow>().swap(own_);
        source_ = shared_.get();
        count_ = count;
    };
    // Every row going, or rows coming to an empty list, is a removal or an insertion rather than a
    // reset: a view then knows which rows went or came without comparing the lists.
    if (count == 0 && count_ > 0) {
        // Here count_ is still the old number: with 8 rows shown, rows 0 to 7 are announced as
        // going.
        beginRemoveRows({}, 0, count_ - 1);
        take();
        endRemoveRows();
    } else if (count_ == 0 && count > 0) {
        beginInsertRows({}, 0, count - 1);
        take();
        endInsertRows();
    } else {
        beginResetModel();
        take();
        endResetModel();
    }
}

// Announces rows that were appended to the vector behind source_ since the last count. count_ is
// what views are told, so the vector may run ahead of it until this is called. With count_ at 10
// and 14 rows present, rows 10 to 13 are inserted; an equal or smaller size is ignored.
void AnalyzeRowsModel::rowsGrew() {
    const int size = static_cast<int>(source_->size());
    if (size <= count_) return;
    beginInsertRows({}, count_, size - 1);
    count_ = size;
    endInsertRows();
}

void AnalyzeRowsModel::setFullBarBytes(double bytes) {
    // Keeps the divisor in fraction() at 1 or more, so an empty or zero maximum cannot lead to a
    // division by zero.
    bytes = std::max(1.0, bytes);
    if (bytes == fullBarBytes_) return;
    fullBarBytes_ = bytes;
    // The scale is shared, so one new maximum changes the bar of every row and all of them must be
    // repainted.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// Share of the full bar, from 0 to 1. With a full bar of 200 bytes, a row of 50 gives 0.25 and a
// row of 300 is capped at 1. An unknown size gives 0, the same as an empty one.
double AnalyzeRowsModel::fraction(const AnalyzeRow& row) const {
    if (!row.allocatedBytes || *row.allocatedBytes < 1) return 0;
    return std::min(1.0, static_cast<double>(*row.allocatedBytes) / fullBarBytes_);
}

// While executing, the trash buttons are drawn faint and trashRow() refuses, so a change of the
// flag repaints all rows.
void AnalyzeRowsModel::setExecuting(bool executing) {
    if (executing == executing_) return;
    executing_ = executing;
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

// A flat list: a valid parent has no children. The answer is count_ rather than the vector's size,
// since rows not yet announced must not be visible to views.
int AnalyzeRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

// Builds the spoken text of a row. The large file list has files only in its wording, so it says
// name and size, with a dash when the size is unknown. The other list adds the kind, leaves an
// unknown size out and says when the row cannot be read. The protection reason comes last in both.
QString AnalyzeRowsModel::accessibleLabel(const AnalyzeRow& row) const {
    QStringList parts;
    if (largeFiles_) {
        parts << localizedText("%@, %@", {nameOf(row).toStdString(), sizeOf(row).toStdString()});
    } else {
        parts << nameOf(row) << localizedText(row.isDirectory ? "folder" : "file");
        if (row.allocatedBytes) parts << sizeOf(row);
        if (!row.isReadable) parts << localizedText("no access");
    }
    if (isProtected(row)) parts << protectionText(row);
    return parts.join(QStringLiteral(", "));
}

QString AnalyzeRowsModel::protectionText(const AnalyzeRow& row) {
    if (!row.protectionReason) return {};
    return localizedFilled("Protected item: %@", refusalReasonText(*row.protectionReason));
}

// Takes selectability away from protected rows. The selection model then does not report such a
// row as selected, even when a range drawn across the list covers it.
Qt::ItemFlags AnalyzeRowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid() && index.row() < rowCount() &&
        isProtected(rows()[static_cast<std::size_t>(index.row())]))
        flags &= ~Qt::ItemIsSelectable;
    return flags;
}

QString AnalyzeRowsModel::trashButtonLabel(const AnalyzeRow& row) {
    return localizedFilled("Move %@ to Trash", nameOf(row));
}

// Nothing opens in the large file list. The namespace in front is needed: an unqualified call
// would find this member again and not the helper of the same name.
bool AnalyzeRowsModel::opens(const AnalyzeRow& row) const { return !largeFiles_ && novra::opens(row); }

QVariant AnalyzeRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AnalyzeRow& row = rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return nameOf(row);
        case Qt::AccessibleTextRole:
            return accessibleLabel(row);
        case Qt::AccessibleDescriptionRole:
            // The identifier is given out only when identifiers are exposed. A row named Photos
            // then answers "analyze.row.Photos", or "analyze.largeFile.Photos" in the large file
            // list.
            if (!identifiersExposed()) return {};
            return (largeFiles_ ? QStringLiteral("analyze.largeFile.") : QStringLiteral("analyze.row.")) +
                   nameOf(row);
        case Qt::ToolTipRole:
            // Protection comes before missing access, so a row that is both explains the
            // protection. The path is the tooltip only when there is nothing to explain.
            if (isProtected(row)) return protectionText(row);
            if (!row.isReadable)
                return localizedText("macOS denied reading this item. The size is unavailable, not zero.");
            return QString::fromStdString(row.url);
        case RowRole:
            // Hands out the address of the row inside the model's vector, so no row is copied per
            // paint. The pointer holds only until the rows are next changed and must not be kept.
            return QVariant::fromValue(static_cast<const void*>(&row));
        // The path identifies a row across a reset, where its position may have changed.
        case KeyRole:
            return QString::fromStdString(row.url);
        default:
            return {};
    }
}

// The delegate
// ---------------------------------------------------------------------------------------------------

QRect AnalyzeRowDelegate::trashButtonRect(const QRect& rowRect, const QWidget* widget) {
    // The delegate, the mouse test and the accessible button all take the button's place from
    // here. Pass the full row rectangle, not the inset box that paint() draws in. The widget
    // supplies the font and the direction, so a longer translation gives a wider button.
    const QFontMetrics metrics(widget ? widget->font() : QFont());
    // The label's width plus 40 for the side margins, the icon and its gap.
    const int width = metrics.horizontalAdvance(trashLabel()) + 18 + 22;
    const int height = 34;
    const bool rtl = widget && widget->layoutDirection() == Qt::RightToLeft;
    // QRect::right() is the last pixel inside. For a row 600 wide starting at 0 and a button 140
    // wide, x is 599 - 8 - 140 = 451, and the button covers 451 to 590.
    const int x = rtl ? rowRect.left() + 8 : rowRect.right() - 8 - width;
    return {x, rowRect.center().y() - height / 2, width, height};
}

QSize AnalyzeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const AnalyzeRowsModel*>(index.model());
    // An index from some other model falls back to the ordinary height.
    const int height = model && model->isLargeFiles() ? kLargeFileRowHeight : kRowHeight;
    return {option.rect.width(), height};
}

void AnalyzeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const RowMotion::Drawing drawing(painter, option, index);
    const auto* model = qobject_cast<const AnalyzeRowsModel*>(index.model());
    const auto* pointer =
        static_cast<const AnalyzeRow*>(index.data(AnalyzeRowsModel::RowRole).value<const void*>());
    // Without the right model or a row there is nothing to lay out. This return comes before
    // painter->save(), so no saved state is left behind.
    if (!model || !pointer) return;
    const AnalyzeRow& row = *pointer;
    // The window's appearance: the list itself is see-through, so its own palette says nothing.
    const QWidget* widget = option.widget ? option.widget->window() : nullptr;
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    // The keyboard's place: on the row, or on its trash button.
    const auto* view = qobject_cast<const AnalyzeRowsView*>(option.widget);
    // The view's own focus is asked for, so the ring disappears when the keyboard goes elsewhere,
    // although the current row stays.
    const bool current = view && view->hasFocus() && view->currentIndex() == index;
    const bool trashFocused = current && view->trashFocused();
    const bool rowFocused = current && !trashFocused;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect box = option.rect.adjusted(4, 2, -4, -2);
    if (selected || hovered) {
        QColor tint = Palette::accent(widget);
        // A selected row keeps its stronger tint while the pointer is over it.
        tint.setAlphaF(selected ? 0.22 : 0.12);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(box), 8, 8);
        painter->fillPath(shape, tint);
    }

    // Lays items out from the leading edge (`lead`) and the trailing edge (`trail`) inwards.
    const QRect content = box.adjusted(8, 0, -8, 0);
    int lead = rtl ? content.right() : content.left();
    int trail = rtl ? content.left() : content.right();
    // Each call returns the next slot and moves the edge past it plus a gap of 10. With `lead` at
    // 12, a slot of 20 covers 12 to 31 and `lead` becomes 42. From right to left the same slot is
    // cut from the other side and the edge moves down. The order of the calls is therefore the
    // order on screen.
    auto takeLeading = [&](int width) {
        QRect r(rtl ? lead - width + 1 : lead, content.top(), width, content.height());
        lead += rtl ? -(width + 10) : width + 10;
        return r;
    };
    auto takeTrailing = [&](int width) {
        QRect r(rtl ? trail : trail - width + 1, content.top(), width, content.height());
        trail += rtl ? width + 10 : -(width + 10);
        return r;
    };

    const QColor secondary = Palette::secondaryText(widget);
    const QColor primary = Palette::primaryText(widget);
    const bool folder = row.isDirectory && !model->isLargeFiles();
    const QPixmap icon =
        symbolPixmap(folder ? QStringLiteral("folder") : QStringLiteral("doc"), 18,
                     folder ? Palette::accent(widget) : secondary, painter->device()->devicePixelRatioF());
    const QRect iconRect = takeLeading(20);
    painter->drawPixmap(QRect(iconRect.x(), iconRect.center().y() - 9, 18, 18), icon);

    // Trailing: trash button (a protected row: its mark), chevron, size, bar.
    const QRect trash = trashButtonRect(option.rect, widget);
    // The button lies 8 from the row's edge, but the content starts 12 from it, so less than the
    // button's width is taken here. In a 600 wide row with a 140 wide button, `trail` goes from
    // 587 to 445, just short of the button at 451.
    takeTrailing(trash.width() - 8);
    // A protected row keeps the button's place for its mark, so the columns before it stay aligned
    // with those of other rows.
    if (isProtected(row)) {
        const QPixmap lock =
            symbolPixmap(QStringLiteral("lock.fill"), 12, secondary, painter->device()->devicePixelRatioF());
        const int lockX = rtl ? trash.right() - 9 - 12 : trash.left() + 9;
        painter->drawPixmap(QRect(lockX, trash.center().y() - 6, 12, 12), lock);
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.9);
        painter->setFont(caption);
        painter->setPen(secondary);
        const QRect textRect = rtl ? trash.adjusted(9, 0, -9 - 16, 0) : trash.adjusted(9 + 16, 0, -9, 0);
        painter->drawText(
            textRect, Qt::AlignVCenter | Qt::AlignHCenter,
            QFontMetrics(caption).elidedText(localizedText("Protected"), Qt::ElideRight, textRect.width()));
    } else {
        QColor capsule = Palette::danger(widget);
        capsule.setAlphaF(hovered || trashFocused ? 0.14 : 0.07);
        // Set after the hover value so that it wins: while executing, the button stays faint even
        // under the pointer.
        if (model->isExecuting()) capsule.setAlphaF(0.04);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(trash), trash.height() / 2.0, trash.height() / 2.0);
        painter->fillPath(shape, capsule);
        QColor ink = Palette::danger(widget);
        if (model->isExecuting()) ink.setAlphaF(0.4);
        const QPixmap bin =
            symbolPixmap(QStringLiteral("trash"), 14, ink, painter->device()->devicePixelRatioF());
        const int binX = rtl ? trash.right() - 9 - 14 : trash.left() + 9;
        painter->drawPixmap(QRect(binX, trash.center().y() - 7, 14, 14), bin);
        QFont callout = option.font;
        callout.setWeight(QFont::Medium);
        painter->setFont(callout);
        painter->setPen(ink);
        // Keeps 9 at each end and 18 for the icon and its gap, which is 36 of the 40 added to the
        // label's width in trashButtonRect().
        const QRect textRect = rtl ? trash.adjusted(9, 0, -9 - 18, 0) : trash.adjusted(9 + 18, 0, -9, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignHCenter, trashLabel());
        if (trashFocused) paintFocusRing(*painter, QRectF(trash), trash.height() / 2.0, widget);
    }
    if (!model->isLargeFiles()) {
        // The slot is taken even when no chevron is drawn, otherwise sizes and bars of files would
        // sit further out than those of folders. The large file list has no such slot.
        const QRect chevron = takeTrailing(10);
        if (opens(row)) {
            const QPixmap mark = symbolPixmap(QStringLiteral("chevron.right"), 10, secondary,
                                              painter->device()->devicePixelRatioF());
            painter->drawPixmap(QRect(chevron.x(), chevron.center().y() - 5, 10, 10), mark);
        }
    }
    painter->setFont(option.font);
    QFont digits = option.font;
    digits.setStyleHint(QFont::Monospace);
    const QString size = sizeOf(row);
    // An unusually long size widens its own slot and pushes the bar of this row inwards, rather
    // than being cut.
    const int sizeWidth = std::max(kSizeColumn, QFontMetrics(digits).horizontalAdvance(size));
    const QRect sizeRect = takeTrailing(sizeWidth);
    painter->setPen(secondary);
    painter->drawText(sizeRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), size);
    const QRect barBox = takeTrailing(kBarWidth);
    // The bar is 5 high, so starting 2.5 above the centre puts it on the row's middle.
    SizeBar::paint(*painter, QRectF(barBox.x(), barBox.center().y() - 2.5, kBarWidth, 5),
                   model->fraction(row), widget);

    // Leading text: the name (and the path), then "no access".
    const int textLeft = rtl ? trail + 8 : lead;
    // `trail` now stands where the next trailing slot would begin, and 8 more are kept free. In
    // the 600 wide row it has come down to 209 after chevron, size and bar, so the name gets 42 to
    // 201. From right to left the two edges swap roles, and min and abs keep the rectangle's width
    // from being negative.
    const int textRight = rtl ? lead : trail - 8;
    QRect text(std::min(textLeft, textRight), content.top(), std::abs(textRight - textLeft),
               content.height());
    const Qt::Alignment leading = rtl ? Qt::AlignRight : Qt::AlignLeft;
    // Tested before the kind of list, so an unreadable row in the large file list shows its badge
    // and not its path.
    if (!row.isReadable) {
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        caption.setWeight(QFont::Medium);
        const QString label = localizedText("no access");
        const int width = QFontMetrics(caption).horizontalAdvance(label) + 22;
        // The badge is given its full width first and the name is shortened to what remains. With
        // 159 pixels of text and a badge of 80, the name may take 159 - 80 - 10 = 69.
        const QString name =
            QFontMetrics(option.font).elidedText(nameOf(row), Qt::ElideMiddle, text.width() - width - 10);
        // Measured after shortening, so the badge follows directly behind the visible name instead
        // of standing at a fixed place.
        const int nameWidth = QFontMetrics(option.font).horizontalAdvance(name);
        painter->setPen(primary);
        painter->drawText(text, Qt::AlignVCenter | leading, isolatedName(name));
        const QRect badge(rtl ? text.right() - nameWidth - 10 - width : text.left() + nameWidth + 10,
                          text.top(), width, text.height());
        const QPixmap lock = symbolPixmap(QStringLiteral("lock.fill"), 12, Palette::warning(widget),
                                          painter->device()->devicePixelRatioF());
        painter->drawPixmap(QRect(rtl ? badge.right() - 12 : badge.left(), badge.center().y() - 6, 12, 12),
                            lock);
        painter->setFont(caption);
        painter->setPen(Palette::warning(widget));
        painter->drawText(rtl ? badge.adjusted(0, 0, -16, 0) : badge.adjusted(16, 0, 0, 0),
                          Qt::AlignVCenter | leading, label);
    } else if (model->isLargeFiles()) {
        const QFontMetrics metrics(option.font);
        // The two lines sit on either side of the centre. With a centre of 24 and a line height of
        // 16, the name covers 7 to 22 and the path begins at 25.
        const QRect upper(text.x(), text.center().y() - metrics.height() - 1, text.width(), metrics.height());
        painter->setPen(primary);
        painter->drawText(upper, Qt::AlignVCenter | leading,
                          isolatedName(metrics.elidedText(nameOf(row), Qt::ElideMiddle, text.width())));
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        painter->setFont(caption);
        painter->setPen(secondary);
        const QFontMetrics small(caption);
        const QRect lower(text.x(), text.center().y() + 1, text.width(), small.height());
        painter->drawText(
            lower, Qt::AlignVCenter | leading,
            isolatedPath(small.elidedText(QString::fromStdString(row.url), Qt::ElideMiddle, text.width())));
    } else {
        painter->setPen(primary);
        painter->drawText(
            text, Qt::AlignVCenter | leading,
            isolatedName(QFontMetrics(option.font).elidedText(nameOf(row), Qt::ElideMiddle, text.width())));
    }
    // Drawn last, so that neither the tint nor the content covers the ring.
    if (rowFocused) paintFocusRing(*painter, QRectF(box), 8, widget);
    painter->restore();
}

// Accessibility
// -----------------------------------------------------------------------------------------------------

// One row of a list on the accessibility bus: its label, its identifier (when exposed), its states, the
// actions "Open" (a readable folder) and toggle (marks it), and its trash button as its one child.
class AnalyzeRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Made from the view's const lookup methods, yet its actions change the view, hence the cast.
    // `row` is a position and does not follow the item if rows move, which is why the view
    // discards these elements on such changes.
    AnalyzeRowAccessible(const AnalyzeRowsView* view, int row, bool trash)
        : view_(const_cast<AnalyzeRowsView*>(view)), row_(row), trash_(trash) {}

    // A row answers only while its view lives (and is not being destroyed) and still has that row.
    bool isValid() const override {
        // Both view tests are needed: the QPointer turns null only late in the view's destruction,
        // while the view stops answering as soon as its own destructor begins.
        return view_ && view_->answersForRows() && row_ >= 0 && row_ < view_->rowsModel()->rowCount();
    }
    // No QObject stands behind a row, so the view registers each element with QAccessible and
    // finds it again by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!isValid()) return nullptr;
        // The tree has three levels: the list, its rows, and one trash button under each row that
        // is not protected.
        return trash_ ? view_->rowElement(row_) : QAccessible::queryAccessibleInterface(view_.data());
    }
    // A protected row has no trash button.
    int childCount() const override { return trash_ || !isValid() || isProtected(row()) ? 0 : 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1 ? view_->trashElement(row_) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing addresses is enough, because trashElement() returns the registered element of
        // the row rather than a new one each time.
        return childCount() == 1 && child == view_->trashElement(row_) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return trash_ ? QAccessible::Button : QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const AnalyzeRow& row = this->row();
        const QModelIndex index = view_->rowsModel()->index(row_);
        if (trash_) {
            if (t == QAccessible::Name) return AnalyzeRowsModel::trashButtonLabel(row);
            if (t == QAccessible::Help) return localizedText("Move this item to the Trash");
            // The button's identifier is the row's with ".trash" added, such as
            // "analyze.row.Photos.trash". Without exposed identifiers the help text takes its
            // place.
            if (t == QAccessible::Description)
                return identifiersExposed()
                           ? index.data(Qt::AccessibleDescriptionRole).toString() + QStringLiteral(".trash")
                           : localizedText("Move this item to the Trash");
            return {};
        }
        if (t == QAccessible::Name) return view_->rowsModel()->accessibleLabel(row);
        if (t == QAccessible::Description) return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        // visualRect() answers in viewport coordinates, so the viewport does the mapping to the
        // screen, not the view. The button's place is worked out before the mapping.
        QRect local = view_->visualRect(view_->rowsModel()->index(row_));
        if (trash_) local = AnalyzeRowDelegate::trashButtonRect(local, view_);
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = view_->rowsModel()->index(row_);
        const QRect shown = view_->visualRect(index);
        // A row scrolled out of the viewport still has an element, but reports itself as invisible
        // and off screen.
        const bool visible = view_->isVisible() && shown.intersects(view_->viewport()->rect());
        state.invisible = !visible;
        state.offscreen = !visible;
        state.focusable = true;
        const bool current = view_->hasFocus() && view_->currentIndex() == index;
        // The row and its button share one current index. trashFocused() decides which of the two
        // reports the focus, so they do not both claim it.
        if (trash_) {
            state.disabled = view_->rowsModel()->isExecuting();
            state.focused = current && view_->trashFocused();
            return state;
        }
        state.selectable = !isProtected(row());
        state.multiSelectable = true;
        state.selected = view_->selectionModel()->isSelected(index);
        state.focused = current && !view_->trashFocused();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The class has two bases, and the caller gets only a void pointer, so the cast must first
        // pick the action part of the object. Returning `this` directly would hand over the wrong
        // address.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid()) return {};
        // While executing, the button offers no action. A press that arrives anyway is refused by
        // trashRow().
        if (trash_) return view_->rowsModel()->isExecuting() ? QStringList() : QStringList{pressAction()};
        QStringList names;
        if (view_->rowsModel()->opens(row())) names << kOpenAction;
        if (!isProtected(row())) names << toggleAction();
        names << setFocusAction();
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        if (name == kOpenAction) return localizedText("Open");
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        if (name == kOpenAction) return localizedText("Open");
        if (trash_ && name == pressAction()) return localizedText("Move this item to the Trash");
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    // Goes through the same view methods as the keyboard, so their checks on range, protection and
    // execution hold here too.
    void doAction(const QString& name) override {
        if (!isValid()) return;
        if (trash_) {
            if (name == pressAction()) view_->trashRow(row_);
            return;
        }
        if (name == kOpenAction) {
            view_->openRow(row_);
        } else if (name == toggleAction()) {
            view_->toggleRow(row_);
        } else if (name == setFocusAction()) {
            // The keyboard comes to the row; what is marked stays as it was.
            view_->setFocus(Qt::OtherFocusReason);
            view_->selectionModel()->setCurrentIndex(view_->rowsModel()->index(row_),
                                                     QItemSelectionModel::NoUpdate);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Checks nothing itself: call it only after isValid() has said yes.
    const AnalyzeRow& row() const { return view_->rowsModel()->rows()[static_cast<std::size_t>(row_)]; }

    QPointer<AnalyzeRowsView> view_;
    int row_;
    bool trash_;
};

namespace {

// The list itself: one element per row, made when asked for.
class AnalyzeListAccessible : public QAccessibleWidget {
public:
    explicit AnalyzeListAccessible(AnalyzeRowsView* view) : QAccessibleWidget(view, QAccessible::List) {}

    // The view while it can answer for its rows; null once it is gone or going.
    AnalyzeRowsView* view() const {
        // qobject_cast already gives null once the view's own destructor has finished, and
        // answersForRows() covers the time while it is still running.
        auto* list = qobject_cast<AnalyzeRowsView*>(widget());
        return list && list->answersForRows() ? list : nullptr;
    }
    int childCount() const override { return view() ? view()->rowsModel()->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        return view() ? view()->rowElement(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return view() ? view()->rowOfElement(child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!view()) return nullptr;
        // The point comes in screen coordinates, and indexAt() expects those of the viewport.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->rowElement(index.row()) : nullptr;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (!view()) return state;
        // With a current row the keyboard is on that row's element.
        if (view()->currentIndex().isValid()) state.focused = false;
        return state;
    }
};

QAccessibleInterface* analyzeListAccessibleFactory(const QString&, QObject* object) {
    // Null for other objects lets Qt ask the next factory, so other widgets keep their usual
    // interfaces.
    if (auto* view = qobject_cast<AnalyzeRowsView*>(object)) return new AnalyzeListAccessible(view);
    return nullptr;
}

// Installs the list's interface once; before any list is made, since making one already tells assistive
// technologies about it.
QWidget* installingListAccessibility(QWidget* parent) {
    static std::once_flag once;
    // The constructor passes its parent through this function, so the installation happens while
    // the base class argument is being evaluated, before QListView is built.
    std::call_once(once, [] { QAccessible::installFactory(analyzeListAccessibleFactory); });
    return parent;
}

}  // namespace

// The view
// ----------------------------------------------------------------------------------------------------------

AnalyzeRowsView::AnalyzeRowsView(AnalyzeRowsModel* model, Actions actions, QWidget* parent)
    : QListView(installingListAccessibility(parent)), rowsModel_(model), actions_(std::move(actions)) {
    // Rows arriving while a folder is listed come in, rows moved to the Trash leave; a list read anew
    // (a new order, rows gone after a move) is compared by path.
    auto* motion = new RowMotion(this, model);
    // This connects the view and its selection to the model. Qt calls slots in the order they were
    // connected, so the connections made further down run after these.
    setModel(model);
    motion->setKeyRole(AnalyzeRowsModel::KeyRole);
    setItemDelegate(new AnalyzeRowDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets the list measure one row and use it for all, which is valid because sizeHint() gives
    // one height for the whole model.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setFocusPolicy(Qt::StrongFocus);
    // Elements stand for rows by their place: any change but rows added at the end forgets them.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &AnalyzeRowsView::forgetElements);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &AnalyzeRowsView::forgetElements);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &AnalyzeRowsView::forgetElements);
    // And once more when the change is done: an element asked for while it ran stands for no row now.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AnalyzeRowsView::forgetElements);
    connect(model, &QAbstractItemModel::rowsMoved, this, &AnalyzeRowsView::forgetElements);
    // Connected before keepACurrentRow() on the same signal, and must stay so. Setting a current
    // row may create its element and report the focus on it, and forgetting afterwards would
    // delete that element.
    connect(model, &QAbstractItemModel::modelReset, this, &AnalyzeRowsView::forgetElements);
    connect(model, &QAbstractItemModel::layoutChanged, this, &AnalyzeRowsView::forgetElements);
    // After the view and its selection have taken the change in.
    connect(model, &QAbstractItemModel::modelReset, this, &AnalyzeRowsView::keepACurrentRow);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AnalyzeRowsView::keepACurrentRow);
}

AnalyzeRowsView::~AnalyzeRowsView() {
    // The rows' elements end with the view: none is made again while its parts are torn down.
    closing_ = true;
    forgetElements();
}

void AnalyzeRowsView::forgetElements() {
    for (auto* elements : {&rowElements_, &trashElements_}) {
        // The map is emptied before the first element is deleted, so a lookup made during the
        // deletion cannot find an id that is on its way out.
        for (const auto& [row, id] : std::exchange(*elements, {})) QAccessible::deleteAccessibleInterface(id);
    }
}

// Makes the element on first request and returns the same one from then on. QAccessible owns it
// after registration, and the map keeps only its id until forgetElements() deletes it. An index
// out of range gives null.
QAccessibleInterface* AnalyzeRowsView::rowElement(int row) const {
    if (closing_ || row < 0 || row >= rowsModel_->rowCount()) return nullptr;
    auto found = rowElements_.find(row);
    if (found == rowElements_.end())
        found =
            rowElements_
                .emplace(row,
                         QAccessible::registerAccessibleInterface(new AnalyzeRowAccessible(this, row, false)))
                .first;
    return QAccessible::accessibleInterface(found->second);
}

// Works like rowElement() with a map of its own. Protection is not tested here; the row element's
// child() and setTrashFocused() test it before asking.
QAccessibleInterface* AnalyzeRowsView::trashElement(int row) const {
    if (closing_ || row < 0 || row >= rowsModel_->rowCount()) return nullptr;
    auto found = trashElements_.find(row);
    if (found == trashElements_.end())
        found =
            trashElements_
                .emplace(row,
                         QAccessible::registerAccessibleInterface(new AnalyzeRowAccessible(this, row, true)))
                .first;
    return QAccessible::accessibleInterface(found->second);
}

// Searches the row elements only. A trash button gives -1, since it is a child of its row and not
// of the list.
int AnalyzeRowsView::rowOfElement(const QAccessibleInterface* element) const {
    if (!element) return -1;
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(element));
    for (const auto& [row, known] : rowElements_)
        if (known == id) return row;
    return -1;
}

// Moves the keyboard between the current row and its trash button. Focusing the button is refused
// without a current row or on a protected one; going back to the row is not restricted.
void AnalyzeRowsView::setTrashFocused(bool focused) {
    if (focused == trashFocused_) return;
    const QModelIndex row = currentIndex();
    if (focused && (!row.isValid() || isProtected(rowsModel_->rows()[static_cast<std::size_t>(row.row())])))
        return;
    trashFocused_ = focused;
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    update(current);
    // The element that now has the keyboard is announced, but only when the view itself has the
    // focus, so a change in the background is not spoken.
    QAccessibleInterface* element = focused ? trashElement(current.row()) : rowElement(current.row());
    if (hasFocus() && element) {
        QAccessibleEvent event(element, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void AnalyzeRowsView::openRow(int row) {
    if (row < 0 || row >= rowsModel_->rowCount()) return;
    const AnalyzeRow& shown = rowsModel_->rows()[static_cast<std::size_t>(row)];
    // Unreadable folders, files and everything in the large file list are ignored here, as is a
    // missing callback, so callers need no checks of their own.
    if (rowsModel_->opens(shown) && actions_.open) actions_.open(shown);
}

// The gate for the keyboard, the mouse button and the accessible press. Rows out of range, a
// running execution, a missing callback and protected rows all end without effect.
void AnalyzeRowsView::trashRow(int row) {
    if (row < 0 || row >= rowsModel_->rowCount() || rowsModel_->isExecuting() || !actions_.trash) return;
    const AnalyzeRow& shown = rowsModel_->rows()[static_cast<std::size_t>(row)];
    if (!isProtected(shown)) actions_.trash(shown);
}

void AnalyzeRowsView::toggleRow(int row) {
    if (row < 0 || row >= rowsModel_->rowCount()) return;
    selectionModel()->select(rowsModel_->index(row), QItemSelectionModel::Toggle);
}

QItemSelectionModel::SelectionFlags AnalyzeRowsView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
    // Moving with the keys changes the current row and leaves the marked rows alone. Marking is
    // left to Space, which calls toggleRow() directly.
    if (event && event->type() == QEvent::KeyPress) return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

void AnalyzeRowsView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int key = event->key();
    // The Enter key of the number pad carries KeypadModifier, so that one is disregarded. With any
    // other modifier the key goes to QListView.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (current.isValid() && plain) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (trashFocused_)
                trashRow(current.row());
            else
                openRow(current.row());
            // Accepted even when the row does not open, so the key is not passed on to the parent
            // widget.
            event->accept();
            return;
        }
        // Space presses the trash button when the keyboard is on it, and marks or unmarks the row
        // otherwise.
        if (key == Qt::Key_Space) {
            if (trashFocused_)
                trashRow(current.row());
            else
                toggleRow(current.row());
            event->accept();
            return;
        }
        // Delete asks to trash the current row wherever the keyboard is, on the row or on its
        // button.
        if (key == Qt::Key_Delete) {
            trashRow(current.row());
            event->accept();
            return;
        }
        // The button is at the trailing edge, so the arrow pointing towards it depends on the
        // layout: right normally, left in a right to left layout.
        if (key == (rtl ? Qt::Key_Left : Qt::Key_Right)) {
            setTrashFocused(true);
            event->accept();
            return;
        }
        if (key == (rtl ? Qt::Key_Right : Qt::Key_Left)) {
            setTrashFocused(false);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void AnalyzeRowsView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // The ring depends on hasFocus(), so the rows must be painted again for it to disappear.
    viewport()->update();
}

void AnalyzeRowsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // The keyboard arrives on the row itself, not its button. Keeping the flag could put the focus
    // on the button of a protected row, which has none.
    trashFocused_ = false;
    if (current.isValid() && hasFocus()) {
        if (QAccessibleInterface* element = rowElement(current.row())) {
            QAccessibleEvent event(element, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Gives the keyboard a row to start from after a reset or when rows come to an empty list, because
// the keys handled here need a current row. NoUpdate makes row 0 current without marking it.
void AnalyzeRowsView::keepACurrentRow() {
    if (currentIndex().isValid() || rowsModel_->rowCount() == 0) return;
    selectionModel()->setCurrentIndex(rowsModel_->index(0), QItemSelectionModel::NoUpdate);
}

// Returns a copy, so the caller may keep the row even if the model's list changes meanwhile.
std::optional<AnalyzeRow> AnalyzeRowsView::rowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return std::nullopt;
    return rowsModel_->rows()[static_cast<std::size_t>(index.row())];
}

void AnalyzeRowsView::showSelection(const std::unordered_set<Uuid>& ids) {
    // One range per run of selected rows, so selecting every row of a long list stays one range.
    QItemSelection selection;
    const auto& rows = rowsModel_->rows();
    std::optional<int> runStart;
    // Runs one step past the last row, where `selected` is false, to close a run that reaches the
    // end. With rows 0, 1 and 4 of 5 selected, the ranges are 0 to 1 and 4 to 4. An empty set
    // skips the loop, and the empty selection then clears what was marked.
    for (std::size_t i = 0; !ids.empty() && i <= rows.size(); ++i) {
        const bool selected = i < rows.size() && ids.contains(rows[i].id);
        if (selected && !runStart) runStart = static_cast<int>(i);
        if (selected || !runStart) continue;
        selection.select(rowsModel_->index(*runStart), rowsModel_->index(static_cast<int>(i) - 1));
        runStart.reset();
    }
    // Keeps selectionChanged() from reporting this selection back through the callback to the code
    // that set it.
    applyingSelection_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void AnalyzeRowsView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (applyingSelection_ || !actions_.selectionChanged) return;
    std::unordered_set<Uuid> ids;
    // The whole current selection is reported, not just what changed. Ids are used because
    // positions lose their meaning when the list changes.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        ids.insert(rowsModel_->rows()[static_cast<std::size_t>(index.row())].id);
    actions_.selectionChanged(std::move(ids));
}

void AnalyzeRowsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left press on the button acts at once and does not reach QListView, so it leaves the
    // selection as it is. While executing, trashRow() does nothing but the press is still taken.
    // On a protected row the same spot behaves like the rest of the row.
    if (index.isValid() && event->button() == Qt::LeftButton &&
        AnalyzeRowDelegate::trashButtonRect(visualRect(index), this).contains(event->position().toPoint()) &&
        !isProtected(rowsModel_->rows()[static_cast<std::size_t>(index.row())])) {
        trashRow(index.row());
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void AnalyzeRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<AnalyzeRow> row = rowAt(event->position().toPoint());
    // Rows that do not open leave the double click to QListView.
    if (row && rowsModel_->opens(*row) && actions_.open) {
        actions_.open(*row);
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

// The actions belong to `parent` and are deleted with it. "Open" appears only for rows that open,
// and a protected row gets no trash entry.
QList<QAction*> AnalyzeRowsView::contextActions(const AnalyzeRow& row, QObject* parent) {
    QList<QAction*> list;
    if (rowsModel_->opens(row)) {
        auto* open = new QAction(localizedText("Open"), parent);
        // The row is captured by value, so the action still refers to the right item if the model
        // changes before it is triggered.
        connect(open, &QAction::triggered, this, [this, row] {
            if (actions_.open) actions_.open(row);
        });
        list << open;
    }
    auto* reveal = new QAction(localizedText("Reveal in Finder"), parent);
    connect(reveal, &QAction::triggered, this, [this, row] {
        if (actions_.reveal) actions_.reveal(row);
    });
    list << reveal;
    if (isProtected(row)) return list;
    auto* trash = new QAction(localizedText("Move to Trash"), parent);
    // Decided when the menu is built. The entry is shown disabled while executing rather than left
    // out.
    trash->setEnabled(!rowsModel_->isExecuting());
    connect(trash, &QAction::triggered, this, [this, row] {
        if (actions_.trash) actions_.trash(row);
    });
    list << trash;
    return list;
}

void AnalyzeRowsView::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<AnalyzeRow> row = rowAt(event->pos());
    if (!row) return;
    QMenu menu(this);
    // The menu is the parent of its actions, so they go away with it when this function ends.
    menu.addActions(contextActions(*row, &menu));
    // exec() runs an event loop until the menu closes, and the list may change in that time. The
    // actions work on their own copies of the row.
    menu.exec(event->globalPos());
}

}  // namespace novra
