/*
 * Draws and drives a list of duplicate groups, where heading rows alternate with the rows of their
 * copies. A delegate paints both kinds and turns mouse releases into requests, a list view adds
 * the keyboard, the context menu and accessible row elements, and a panel surrounds them with
 * filters, a bulk button and an empty state. Choices are handed to the view model, directly or
 * through the list model, and the rows are then drawn from it again. A request for the strategy
 * menu travels as a signal from delegate or view to the panel, which builds the menu. refresh()
 * brings the panel's own controls in line with the view model.
 */
#include "app/features/duplicates/duplicate_group_list.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/desktop/item_revealer.h"

namespace novra {

namespace {

// Used by painting and by hit testing alike, so a change moves what is drawn and what answers the
// mouse together.
constexpr int kRowInset = 8;
// The whole square takes the click; the symbol drawn in it is 16 wide, 5 in from each edge.
constexpr int kRevealSize = 26;

bool isGroupRow(const QModelIndex& index) {
    return index.data(DuplicateListRole::kind).toInt() == int(DuplicateListRowKind::group);
}

// `rect` placed inside `row` as if the row ran left to right, mirrored when it runs right to left.
QRect placed(const QStyleOptionViewItem& option, const QRect& rect) {
    // In a row from x 0 to 399, a rectangle over 8 to 25 lands on 374 to 391 when mirrored.
    // Mirroring twice gives the first rectangle back, so a rectangle must pass through here
    // exactly once.
    return QStyle::visualRect(option.direction, option.rect, rect);
}

QString byteText(std::int64_t bytes) { return QString::fromStdString(formatByteCount(bytes)); }

// The direction a name, a size or a date reads in: that of its first strong character.
Qt::LayoutDirection ownDirection(const QString& text) {
    // Text without a strong character, such as bare digits, counts as left to right.
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// One line of text against the left or right edge of `rect`, read in `direction`.
void drawTextLine(QPainter* painter, const QRect& rect, const QString& text, bool againstRight,
                  Qt::LayoutDirection direction) {
    // AlignAbsolute keeps left and right literal. Without it Qt swaps the two for right-to-left
    // text, and the edge could no longer be chosen apart from the reading direction.
    QTextOption option(Qt::AlignVCenter | Qt::AlignAbsolute |
                       (againstRight ? Qt::AlignRight : Qt::AlignLeft));
    option.setTextDirection(direction);
    // A wrapped second line would push the first one off the vertical centre; callers with long
    // text shorten it beforehand.
    option.setWrapMode(QTextOption::NoWrap);
    painter->drawText(QRectF(rect), text, option);
}

}  // namespace

// The delegate
// -----------------------------------------------------------------------------------------------

DuplicateGroupDelegate::DuplicateGroupDelegate(DuplicateGroupListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

int DuplicateGroupDelegate::rowHeight() {
    // Every row is as tall as a keeper's: status and path in the body font and the date, inside its padded
    // background. One height for all rows lets the list lay out a hundred thousand of them at once.
    const int body = QFontMetrics(textStyleFont(TextStyle::body, QFont::DemiBold)).height();
    const int caption = QFontMetrics(textStyleFont(TextStyle::caption)).height();
    // The additions are the two 1 pixel gaps between the lines, 6 of padding above and below, and
    // the 2 by which the background is inset at top and bottom, as paintFile() lays them out. With
    // a body line of 16 and a caption of 13 the sum is 32 + 13 + 2 + 12 + 4 = 63. The second term
    // guarantees at least 12 pixels of room above a heading.
    return std::max(2 * body + caption + 2 + 2 * 6 + 2 * 2, kGroupRowHeight + 12);
}

QSize DuplicateGroupDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height must not depend on the row: the view is told that its items share one size and
    // may measure a single one for the rest.
    return QSize(option.rect.width(), rowHeight());
}

// Were kGroupRowHeight 40, a row 60 high would leave its top 20 pixels blank; a row lower than
// kGroupRowHeight is used whole. The result is not mirrored, so callers do that with what they
// place in it.
QRect DuplicateGroupDelegate::headingArea(const QRect& row) {
    // A heading sits at the bottom of its row; the room above sets the groups apart.
    return row.adjusted(0, std::max(0, row.height() - kGroupRowHeight), 0, 0);
}

QRect DuplicateGroupDelegate::checkRect(const QStyleOptionViewItem& option) {
    const int side = 18;
    const QRect area = headingArea(option.rect);
    // The added 1 makes up for center() rounding down: in an area over y 0 to 39 the centre is 19,
    // so the box covers 11 to 28 with 11 pixels free on both sides.
    return placed(option, QRect(area.left() + kRowInset, area.center().y() - side / 2 + 1, side, side));
}

// The width follows the strategy's text, so the rectangle changes with the choice. Painting,
// clicks and the menu's position each compute it afresh from the same index instead of storing it.
QRect DuplicateGroupDelegate::strategyRect(const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const QFontMetrics metrics(textStyleFont(TextStyle::callout));
    // The 34 covers the 10 and 22 pixels that paintGroup() keeps free beside the text, the larger
    // part for the chevron, and 2 to spare.
    const int width = metrics.horizontalAdvance(model_.strategyText(index)) + 34;
    const int height = metrics.height() + 10;
    const QRect area = headingArea(option.rect);
    return placed(option,
                  QRect(area.right() - kRowInset - width, area.center().y() - height / 2 + 1, width, height));
}

// Painting, clicks and the tooltip share this rectangle, which is centred on the full row since
// file rows have no blank band above them.
QRect DuplicateGroupDelegate::revealRect(const QStyleOptionViewItem& option) {
    return placed(option, QRect(option.rect.right() - kRowInset - kRevealSize,
                                option.rect.center().y() - kRevealSize / 2, kRevealSize, kRevealSize));
}

void DuplicateGroupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // The row painters change pen, brush and font freely and may return early; saving and
    // restoring here keeps that from leaking into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isGroupRow(index))
        paintGroup(painter, option, index);
    else
        paintFile(painter, option, index);
    // Drawn after the content so that the ring lies on top of a keeper's coloured background.
    if (option.state & QStyle::State_HasFocus) {
        QColor focus = Palette::accent(option.widget);
        focus.setAlphaF(0.6f);
        painter->setPen(QPen(focus, 1.5));
        painter->setBrush(Qt::NoBrush);
        // The pen reaches 0.75 to either side of its path, so an inset of 1.5 keeps the ring
        // within the row and off its neighbours.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
    painter->restore();
}

// Lays out from both edges inward: the check box leads, the strategy button trails, and the name
// and counts share what is left between them.
void DuplicateGroupDelegate::paintGroup(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const std::optional<std::size_t> groupNumber = model_.groupAt(index);
    // An index that names no group leaves the row blank; paint() still restores the painter.
    if (!groupNumber) return;
    const DuplicateGroup& group = model_.viewModel().groups()[*groupNumber];
    const QWidget* widget = option.widget;
    const bool rtl = option.direction == Qt::RightToLeft;

    QStyleOptionButton check;
    // No real check box exists in the row. The style paints one from this option, and
    // editorEvent() answers clicks at the same rectangle.
    check.rect = checkRect(option);
    check.state = QStyle::State_Enabled |
                  (model_.viewModel().isIncluded(group.id) ? QStyle::State_On : QStyle::State_Off);
    // A delegate can be asked to paint without a widget; the application's style stands in then.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);

    // The strategy, as a small bordered button with a chevron.
    const QRect pill = strategyRect(option, index);
    painter->setPen(QPen(Palette::hairline(widget), 1));
    painter->setBrush(Palette::surface(widget));
    // The half pixel puts the 1 pixel line on pixel centres, where antialiasing leaves it sharp
    // instead of spreading it over two.
    painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter->setFont(textStyleFont(TextStyle::callout));
    painter->setPen(Palette::primaryText(widget));
    // The pill is already mirrored here, so the wide margin for the chevron has to change sides by
    // hand.
    const QRect pillText = pill.adjusted(rtl ? 22 : 10, 0, rtl ? -10 : -22, 0);
    drawTextLine(painter, pillText, model_.strategyText(index), rtl, option.direction);
    // A small downward chevron says the strategy opens a choice.
    const qreal chevronX = rtl ? pill.left() + 13 : pill.right() - 13;
    const qreal chevronY = pill.center().y() + 1;
    QPainterPath chevron;
    chevron.moveTo(chevronX - 4, chevronY - 2);
    chevron.lineTo(chevronX, chevronY + 2);
    chevron.lineTo(chevronX + 4, chevronY - 2);
    painter->setPen(QPen(Palette::secondaryText(widget), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(chevron);

    // The first file's name, then "%@ copies · %@ reclaimable".
    const QRect area = headingArea(option.rect);
    // Clears the check box: 8 of inset, 18 of box and a gap of 10 start the text 36 pixels into
    // the row, counted as if it ran left to right.
    const int textStart = option.rect.left() + kRowInset + 18 + 10;
    // Brings the pill's inner edge back to left-to-right coordinates. In a row over 0 to 399 a
    // pill 120 wide covers 271 to 390, so the text ends at 263. Mirrored it covers 9 to 128, and
    // 399 - 128 - 8 gives 263 again.
    const int textEnd = (rtl ? option.rect.right() - (pill.right() - option.rect.left()) : pill.left()) - 8;
    const QRect textArea =
        placed(option, QRect(textStart, area.top(), std::max(0, textEnd - textStart), area.height()));
    const QString counts = localizedText(
        "%@ copies · %@ reclaimable",
        {isolatedFigure(std::to_string(group.files.size())),
         byteCountInSentence(static_cast<std::int64_t>(model_.viewModel().reclaimableBytes(*groupNumber)))});
    const QFont captionFont = textStyleFont(TextStyle::caption);
    const QFont nameFont = textStyleFont(TextStyle::body, QFont::DemiBold);
    // The counts take what the name leaves, and at least half of the room when the name is long.
    const int fullName = QFontMetrics(nameFont).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // In a room of 227, a name of 100 beside counts of 150 leaves the counts max(113, 117) = 117
    // and the name its full 100. A name of 200 leaves them 113 and is itself cut to 104. Counts of
    // 80 take just 80.
    const int countsWidth = std::min(QFontMetrics(captionFont).horizontalAdvance(counts),
                                     std::max(textArea.width() / 2, textArea.width() - fullName - 10));
    const int nameWidth = std::max(0, textArea.width() - countsWidth - 10);
    const QString name =
        QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameWidth);
    // Measured after shortening, because the counts follow the visible name and not the room set
    // aside for it: a name 60 wide puts them at 36 + 60 + 10 = 106 into the row.
    const int shownNameWidth = QFontMetrics(nameFont).horizontalAdvance(name);
    painter->setFont(nameFont);
    painter->setPen(Palette::primaryText(widget));
    const QRect nameRect = placed(option, QRect(textStart, area.top(), nameWidth, area.height()));
    // The edge follows the layout but the reading order follows the name, so a Latin file name
    // keeps its extension at its right end in a right-to-left interface.
    drawTextLine(painter, nameRect, name, rtl, ownDirection(name));
    painter->setFont(captionFont);
    painter->setPen(Palette::secondaryText(widget));
    const QRect countsRect =
        placed(option, QRect(textStart + shownNameWidth + 10, area.top(), countsWidth, area.height()));
    drawTextLine(painter, countsRect,
                 QFontMetrics(captionFont).elidedText(counts, Qt::ElideRight, countsWidth), rtl,
                 option.direction);

    // A hairline under each group but the first's header sets the groups apart.
    if (index.row() > 0) {
        painter->setPen(QPen(Palette::hairline(widget), 1));
        // Halfway down the blank band above the heading: a band of 20 pixels puts the line at 10.
        const int y = option.rect.top() + (area.top() - option.rect.top()) / 2;
        painter->drawLine(QPoint(option.rect.left() + kRowInset, y),
                          QPoint(option.rect.right() - kRowInset, y));
    }
}

// The mark is placed at the leading edge, then the reveal button and the size at the trailing one;
// the text column gets the remainder, so widening either side narrows the text.
void DuplicateGroupDelegate::paintFile(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const DuplicateFile* file = model_.fileAt(index);
    if (!file) return;
    const QWidget* widget = option.widget;
    const bool rtl = option.direction == Qt::RightToLeft;
    const DuplicateRowMark mark = model_.markAt(index);
    const bool keeper = mark == DuplicateRowMark::keeper;
    const QColor success = Palette::success(widget);
    const QColor secondary = Palette::secondaryText(widget);

    // The 2 pixels at top and bottom keep the backgrounds of neighbouring rows apart.
    const QRect row = option.rect.adjusted(kRowInset, 2, -kRowInset, -2);
    if (keeper) {
        QColor fill = success;
        fill.setAlphaF(0.12f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(row), 8, 8);
    }
    // A keeper is padded inside its coloured background, so its mark box starts 16 pixels into the
    // row and that of another copy at 8.
    const QRect content = keeper ? row.adjusted(8, 6, -8, -6) : row.adjusted(0, 2, 0, -2);

    // The mark.
    const int symbolWidth = keeper ? 24 : 18;
    const QString symbol = keeper                              ? QStringLiteral("checkmark.circle.fill")
                           : mark == DuplicateRowMark::toTrash ? QStringLiteral("trash")
                                                               : QStringLiteral("circle");
    const int symbolSize = keeper ? 20 : 15;
    // Centres the symbol in its box: a keeper's 20 in 24 leaves 2 in front, the others' 15 in 18
    // leaves 1 after rounding down.
    const QRect symbolRect =
        placed(option, QRect(content.left() + (symbolWidth - symbolSize) / 2,
                             content.center().y() - symbolSize / 2, symbolSize, symbolSize));
    // The device's pixel ratio goes along because a pixmap made for ratio 1 would be stretched,
    // and look soft, on a denser screen.
    painter->drawPixmap(symbolRect, symbolPixmap(symbol, symbolSize, keeper ? success : secondary,
                                                 painter->device()->devicePixelRatioF()));

    // The reveal button and the size at the trailing edge.
    const QRect reveal = revealRect(option);
    // This state belongs to the row, so the button lights up with the pointer anywhere on it, not
    // just over the button.
    const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
    if (hovered) {
        QColor hover = Palette::hairline(widget);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(QRectF(reveal), 6, 6);
    }
    painter->drawPixmap(reveal.adjusted(5, 5, -5, -5),
                        symbolPixmap(QStringLiteral("magnifyingglass"), kRevealSize - 10, secondary,
                                     painter->device()->devicePixelRatioF()));
    // Placed as if the row ran left to right, then mirrored with the rest.
    const int revealLeft = option.rect.right() - kRowInset - kRevealSize;
    // Kept unmirrored because the end of the text column is computed from it below; taking
    // sizeRect there would misplace the column in a right-to-left row.
    const QRect sizeLogical(revealLeft - 8 - kSizeWidth, content.top(), kSizeWidth, content.height());
    const QRect sizeRect = placed(option, sizeLogical);
    painter->setFont(keeper ? textStyleFont(TextStyle::body, QFont::DemiBold)
                            : textStyleFont(TextStyle::callout));
    painter->setPen(keeper ? Palette::primaryText(widget) : secondary);
    const QString size = byteText(file->sizeInBytes);
    // The size sits at the trailing edge, hence the inverted flag: right in a left-to-right row,
    // left in a mirrored one.
    drawTextLine(painter, sizeRect, size, !rtl, ownDirection(size));

    // Status, path and date in a column between the mark and the size.
    const int columnStart = content.left() + symbolWidth + 10;
    const int columnEnd = sizeLogical.left() - 10;
    // Mirrored only now that both ends are known; a row too narrow for the column gives it width 0
    // instead of a negative one.
    const QRect column = placed(
        option, QRect(columnStart, content.top(), std::max(0, columnEnd - columnStart), content.height()));
    const QString status = keeper                              ? localizedText("This copy stays")
                           : mark == DuplicateRowMark::toTrash ? localizedText("To Trash")
                                                               : QStringLiteral("—");
    const QFont statusFont = keeper ? textStyleFont(TextStyle::body, QFont::DemiBold)
                                    : textStyleFont(TextStyle::caption, QFont::Medium);
    const QFont pathFont = keeper ? textStyleFont(TextStyle::body) : textStyleFont(TextStyle::caption);
    const QFont dateFont = textStyleFont(TextStyle::caption);
    const int statusHeight = QFontMetrics(statusFont).height();
    const int pathHeight = QFontMetrics(pathFont).height();
    const std::optional<Date> date = duplicateFileDate(*file);
    // Zero for a file without a date, which centres the remaining two lines in the column.
    const int dateHeight = date ? QFontMetrics(dateFont).height() : 0;
    // In a column 50 high, lines of 16, 16 and 13 start 1 pixel down; without the date they start
    // 8 down. Lines taller than the column start at its top rather than above it.
    int y = column.top() + std::max(0, (column.height() - statusHeight - pathHeight - dateHeight - 2) / 2);

    painter->setFont(statusFont);
    painter->setPen(keeper ? success : secondary);
    drawTextLine(painter, QRect(column.left(), y, column.width(), statusHeight), status, rtl,
                 option.direction);
    y += statusHeight + 1;
    painter->setFont(pathFont);
    painter->setPen(keeper ? Palette::primaryText(widget) : secondary);
    // A path reads left to right in every layout.
    const QString path =
        QFontMetrics(pathFont).elidedText(QString::fromStdString(file->url), Qt::ElideMiddle, column.width());
    // Shortening in the middle keeps both the start of the path and the file name readable.
    drawTextLine(painter, QRect(column.left(), y, column.width(), pathHeight), path, rtl, Qt::LeftToRight);
    y += pathHeight + 1;
    if (date) {
        painter->setFont(dateFont);
        painter->setPen(secondary);
        const QString dateText = duplicateFileDateText(*date);
        drawTextLine(painter, QRect(column.left(), y, column.width(), dateHeight), dateText, rtl,
                     ownDirection(dateText));
    }
}

// Clicks act on release, and the order of the tests decides which part of a row wins. True tells
// the view that the event was used.
bool DuplicateGroupDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Leaves the other buttons unused here; the context menu arrives at the view as an event of
    // its own.
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    if (isGroupRow(index)) {
        if (strategyRect(option, index).contains(at)) {
            const QRect pill = strategyRect(option, index);
            const QWidget* widget = option.widget;
            const QPoint below =
                widget ? widget->mapToGlobal(pill.bottomLeft()) : mouse->globalPosition().toPoint();
            emit strategyMenuRequested(index, below);
            return true;
        }
        // The margin of 4 makes the 18 pixel box a 26 pixel target.
        if (checkRect(option).adjusted(-4, -4, 4, 4).contains(at)) {
            const bool included = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, included ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return true;
        }
        // A click elsewhere on a heading changes nothing.
        return false;
    }
    // Has to come before keepFile(), which takes the rest of the row: otherwise revealing a copy
    // would also make it the one that stays.
    if (revealRect(option).contains(at)) {
        emit revealRequested(index.data(DuplicateListRole::path).toString());
        return true;
    }
    // Goes through the delegate's own model reference, since the general item model passed in has
    // no such call.
    model_.keepFile(index);
    return true;
}

bool DuplicateGroupDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The tooltip belongs to the button alone; the rest of the row, and headings, get the default
    // handling.
    if (event->type() == QEvent::ToolTip && !isGroupRow(index) && revealRect(option).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), localizedText("Show in Finder"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// The list
// ---------------------------------------------------------------------------------------------------

namespace {

// One row of the list for assistive technology: a group's heading (checkable: whether the group takes
// part; its menu: the "Keep" choices) or a copy (selected when it stays; "Keep this copy").
class DuplicateRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds a row number, not an index, so the element is good only until the rows change; the
    // view then drops its elements.
    DuplicateRowAccessible(DuplicateListView* view, int row) : view_(view), row_(row) {}

    // A row answers only while its view lives (and is not being destroyed) and still has that row.
    bool isValid() const override {
        // The order matters: the view has to exist before it is asked, and has to be answering
        // before its rows are counted.
        return view_ && view_->answersForRows() && row_ < view_->rows().rowCount();
    }
    // Rows have no QObject of their own, so validity rests on isValid() alone.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QModelIndex index() const { return isValid() ? view_->rows().index(row_) : QModelIndex(); }
    // Uses the view unchecked, so isValid() must have been asked first, as the callers here do.
    bool heading() const { return view_->rows().isHeading(index()); }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return index().data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description) return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override {
        if (!isValid()) return {};
        // visualRect() speaks in viewport coordinates, hence the mapping through the viewport and
        // not the view. A row scrolled away yields a rectangle outside the visible list.
        const QRect row = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex at = index();
        state.focusable = true;
        // Keyboard focus stays with the view; a row counts as focused when it is the view's
        // current one.
        state.focused = view_->hasFocus() && view_->currentIndex() == at;
        // A row that is partly visible is not reported as offscreen.
        if (!view_->viewport()->rect().intersects(view_->visualRect(at))) state.offscreen = true;
        if (heading()) {
            state.checkable = true;
            state.checked = at.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        } else {
            // The panel switches the view's own selection off, so this state is free to say which
            // copy stays.
            state.selectable = true;
            state.selected = view_->rows().markAt(at) == DuplicateRowMark::keeper;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast to the action base matters: with two base classes that part can sit at another
        // address, and the void pointer returned would lose the difference.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid()) return {};
        if (heading()) return {toggleAction(), showMenuAction()};
        return {keepAction(), showAction()};
    }
    QString localizedActionName(const QString& action) const override {
        // These two names are already in the interface's language, so they are their own localized
        // form; the standard names used on headings are not.
        if (action == keepAction() || action == showAction()) return action;
        if (action == showMenuAction()) return localizedText("Keep");
        return QAccessibleActionInterface::localizedActionName(action);
    }
    QString localizedActionDescription(const QString& action) const override {
        if (action == toggleAction()) return localizedText("Includes this group in the cleanup.");
        return QAccessibleActionInterface::localizedActionDescription(action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& action) override {
        // An action that belongs to the other kind of row, or an unknown one, falls through the
        // tests below without effect.
        if (!isValid()) return;
        // One action, and nothing of this element read after it: an action that changes the rows ends
        // their elements, this one among them (a menu opened may also let the rows change meanwhile).
        QPointer<DuplicateListView> view = view_;
        const QModelIndex at = index();
        if (heading()) {
            if (action == toggleAction()) {
                view->toggleGroup(at);
            } else if (action == showMenuAction()) {
                view->openStrategyMenu(at);
            }
        } else if (action == keepAction()) {
            view->keepCopy(at);
        } else if (action == showAction()) {
            view->revealCopy(at);
        }
    }

private:
    // A copy's actions are named in the interface's language, as the row's menu is: a screen reader
    // reads the name it is given.
    static QString keepAction() { return localizedText("Keep this copy"); }
    static QString showAction() { return localizedText("Show in Finder"); }

    // Becomes null by itself when the view is destroyed, which an element still held elsewhere can
    // outlive.
    QPointer<DuplicateListView> view_;
    int row_;
};

// The list for assistive technology: one child per row, each made when it is first asked for.
class DuplicateListAccessible : public QAccessibleWidget {
public:
    explicit DuplicateListAccessible(DuplicateListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    // The view while it can answer for its rows; null once it is gone or going.
    DuplicateListView* list() const {
        // The cast also fails when the widget is gone or when its destruction has moved on to its
        // base classes.
        auto* view = qobject_cast<DuplicateListView*>(widget());
        return view && view->answersForRows() ? view : nullptr;
    }

    int childCount() const override { return list() ? list()->rows().rowCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        // childCount() is 0 when there is no list, so the range test also guards the use of list()
        // after it.
        return index >= 0 && index < childCount() ? list()->rowElement(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Other kinds of elements, and rows no longer in the list, give -1, the answer for "not a
        // child".
        const auto* row = dynamic_cast<const DuplicateRowAccessible*>(child);
        return row && row->isValid() ? row->index().row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!list()) return nullptr;
        // The point comes in screen coordinates while indexAt() expects viewport ones. A point
        // below the last row finds no index and gives null.
        const QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = list()->indexAt(at);
        return index.isValid() ? list()->rowElement(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (!list()) return nullptr;
        const QModelIndex current = list()->currentIndex();
        // A current row alone is not enough: it remains set while the keyboard is in another
        // widget.
        return list()->hasFocus() && current.isValid() ? list()->rowElement(current.row()) : nullptr;
    }
};

QAccessibleInterface* duplicateListAccessibleFactory(const QString&, QObject* object) {
    // Qt offers the factory objects of other classes too; null passes on those it does not serve.
    if (auto* view = qobject_cast<DuplicateListView*>(object)) return new DuplicateListAccessible(view);
    return nullptr;
}

}  // namespace

DuplicateListView::DuplicateListView(DuplicateGroupListModel& model,
                                     std::function<void(const QString&)> reveal)
    : model_(model), reveal_(std::move(reveal)) {
    static std::once_flag once;
    // The factory serves the whole process, so the first view installs it for the later ones.
    std::call_once(once, [] { QAccessible::installFactory(duplicateListAccessibleFactory); });
    // Elements stand for rows by number: when the rows change, they are made again when asked for.
    connect(&model_, &QAbstractItemModel::modelReset, this, &DuplicateListView::forgetRowElements);
    // Changed data needs no such connection, because an element reads its row's data at the moment
    // it is asked.
    connect(&model_, &QAbstractItemModel::layoutChanged, this, &DuplicateListView::forgetRowElements);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, &DuplicateListView::forgetRowElements);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &DuplicateListView::forgetRowElements);
    connect(&model_, &QAbstractItemModel::rowsMoved, this, &DuplicateListView::forgetRowElements);
}

DuplicateListView::~DuplicateListView() {
    // The rows' elements end with the view: none is made again while its parts are torn down.
    closing_ = true;
    // The map holds ids, not elements, so destroying it alone would leave the elements registered
    // with QAccessible.
    forgetRowElements();
}

// Returns the same element for a row until the rows change, so assistive technology can recognise
// it between calls. Null stands for a row outside the model or a view being destroyed.
QAccessibleInterface* DuplicateListView::rowElement(int row) {
    if (closing_ || row < 0 || row >= model_.rowCount()) return nullptr;
    const auto found = rowElements_.find(row);
    if (found != rowElements_.end()) {
        // An id can outlive its element, in which case the lookup gives null and a new element
        // replaces the entry below.
        if (QAccessibleInterface* element = QAccessible::accessibleInterface(found->second)) return element;
    }
    auto* element = new DuplicateRowAccessible(this, row);
    // Registering hands the element to QAccessible, which frees it later; keeping the id and not
    // the pointer lets a vanished one be noticed.
    rowElements_[row] = QAccessible::registerAccessibleInterface(element);
    return element;
}

void DuplicateListView::forgetRowElements() {
    // The map is emptied before the first deletion, so a request arriving meanwhile finds no id of
    // a dying element and cannot disturb the loop.
    for (const auto& [row, id] : std::exchange(rowElements_, {})) QAccessible::deleteAccessibleInterface(id);
}

void DuplicateListView::toggleGroup(const QModelIndex& heading) {
    if (!model_.isHeading(heading)) return;
    const bool included = heading.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Goes through the same role as a click on the check box, so keyboard, mouse and assistive
    // technology share one path.
    model_.setData(heading, included ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void DuplicateListView::keepCopy(const QModelIndex& file) {
    // Path and current state are read before keepFile(), since the index may stand for another
    // file once the rows have moved.
    const QString path = file.data(DuplicateListRole::path).toString();
    const bool followed = file == currentIndex();
    model_.keepFile(file);
    // Keeping a copy that is not the current one leaves the keyboard where it was.
    if (!followed) return;
    // The kept copy moves to the top of its group: the keyboard goes with it.
    for (int row = file.row(); row >= 0; --row) {
        // Searches upwards from the old row number. A copy at row 7 under a heading at row 4 moves
        // to row 5: rows 7 and 6 hold other paths, and 5 matches. Meeting the heading ends the
        // search within the group.
        const QModelIndex at = model_.index(row, 0);
        if (!at.isValid() || model_.isHeading(at)) break;
        if (at.data(DuplicateListRole::path).toString() == path) {
            setCurrentIndex(at);
            break;
        }
    }
}

void DuplicateListView::revealCopy(const QModelIndex& file) {
    // A heading has no file and is ignored.
    if (model_.fileAt(file)) reveal_(file.data(DuplicateListRole::path).toString());
}

void DuplicateListView::openStrategyMenu(const QModelIndex& heading) {
    if (!model_.isHeading(heading)) return;
    auto* delegate = qobject_cast<DuplicateGroupDelegate*>(itemDelegate());
    QStyleOptionViewItem option;
    // Fills in the layout direction, among other things, which strategyRect() needs to find the
    // pill where it was painted. The row's rectangle has to be set separately below.
    initViewItemOption(&option);
    option.rect = visualRect(heading);
    // With a delegate of another class the menu opens under the whole row.
    const QRect pill = delegate ? delegate->strategyRect(option, heading) : option.rect;
    emit strategyMenuRequested(heading, viewport()->mapToGlobal(pill.bottomLeft()));
}

void DuplicateListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // The usual keys for opening a combo box. On a heading Return and Enter open the menu too,
    // while Space toggles the group; on a copy these three keep it and F4 falls through.
    const bool opens = key == Qt::Key_F4 || (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (current.isValid() && model_.isHeading(current) && (opens || activates)) {
        openStrategyMenu(current);
        return;
    }
    if (current.isValid() && model_.isHeading(current) && key == Qt::Key_Space) {
        toggleGroup(current);
        return;
    }
    if (current.isValid() && !model_.isHeading(current) && (activates || key == Qt::Key_Space)) {
        keepCopy(current);
        return;
    }
    // The remaining keys, the arrows among them, keep the list's standard navigation.
    QListView::keyPressEvent(event);
}

void DuplicateListView::contextMenuEvent(QContextMenuEvent* event) {
    // A menu asked for from the keyboard belongs to the current row, wherever the pointer happens
    // to be.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) return;
    if (model_.isHeading(index)) {
        openStrategyMenu(index);
        return;
    }
    QMenu menu(this);
    menu.addAction(localizedText("Keep this copy"), [this, index] { keepCopy(index); });
    menu.addAction(localizedText("Show in Finder"), [this, index] { revealCopy(index); });
    // exec() returns once the menu is closed, which is why it can live on the stack. From the
    // keyboard it opens at the row's centre.
    menu.exec(event->reason() == QContextMenuEvent::Keyboard
                  ? viewport()->mapToGlobal(visualRect(index).center())
                  : event->globalPos());
}

// The view model is held by reference and used by the connections made here, so it has to outlive
// the panel.
DuplicateGroupList::DuplicateGroupList(DuplicatesViewModel& model, ItemRevealer& revealer, QWidget* parent)
    : QWidget(parent), model_(model), revealer_(revealer) {
    setObjectName(QStringLiteral("duplicates.groupList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The filter row: the four filters as one segmented choice, then "Select all".
    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(12);
    auto* segments = new QWidget;
    segments->setObjectName(QStringLiteral("duplicates.filter"));
    segments->setAccessibleName(localizedText("Show"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    filters_ = new QButtonGroup(this);
    filters_->setExclusive(true);
    int position = 0;
    for (DuplicateContentFilter filter : kAllDuplicateContentFilters) {
        auto* button = new QPushButton(localizedText(title(filter)));
        button->setObjectName(QStringLiteral("duplicates.filter.") +
                              QString::fromUtf8(rawValue(filter).data(), int(rawValue(filter).size())));
        button->setCheckable(true);
        button->setChecked(filter == model_.listFilter());
        segmentRow->addWidget(button);
        // A button's id is its filter's position in kAllDuplicateContentFilters, so the third has
        // id 2. The click handler and refresh() both rely on this match.
        filters_->addButton(button, position++);
    }
    // idClicked answers clicks and not setChecked(), so refresh() can correct the buttons without
    // setting the filter again.
    connect(filters_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.setListFilter(kAllDuplicateContentFilters[std::size_t(id)]); });
    filterRow->addWidget(segments);
    selectAll_ = new BulkSelectionButton(BulkSelectionButton::Scope::all);
    selectAll_->setObjectName(QStringLiteral("duplicates.selectAll"));
    // With some of the visible groups left out, a click includes them all; only when none is
    // missing does it exclude them.
    connect(selectAll_, &QAbstractButton::clicked, this,
            [this] { model_.setAllVisibleGroupsIncluded(!model_.allVisibleGroupsIncluded()); });
    filterRow->addWidget(selectAll_);
    filterRow->addStretch(1);
    layout->addLayout(filterRow);

    listModel_ = new DuplicateGroupListModel(model_, this);
    // This callback serves the keyboard, context menu and assistive actions; a click on the button
    // arrives through the delegate's signal below. Both end at the revealer.
    tree_ = new DuplicateListView(*listModel_,
                                  [this](const QString& path) { revealer_.reveal(path.toStdString()); });
    tree_->setObjectName(QStringLiteral("duplicates.groups"));
    tree_->setAccessibleName(localizedText("Groups of identical files"));
    // The constructor took the model for the view's own calls only; QListView needs it set as
    // well, and it must be the same one.
    tree_->setModel(listModel_);
    // Spares the view from measuring a long list row by row, and holds because sizeHint() gives
    // one height to headings and copies.
    tree_->setUniformItemSizes(true);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setFocusPolicy(Qt::StrongFocus);
    tree_->setMouseTracking(true);
    tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Names, counts and paths are shortened to the row's width, so there is nothing to scroll to
    // sideways.
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree_->setMinimumHeight(24);
    // setItemDelegate() takes no ownership; the tree as parent is what frees the delegate.
    delegate_ = new DuplicateGroupDelegate(*listModel_, tree_);
    tree_->setItemDelegate(delegate_);
    connect(delegate_, &DuplicateGroupDelegate::revealRequested, this,
            [this](const QString& path) { revealer_.reveal(path.toStdString()); });
    // Shared by the delegate's signal for clicks and the view's for keyboard, context menu and
    // assistive technology, so both open the same menu.
    const auto popUpStrategies = [this](const QModelIndex& group, const QPoint& at) {
        QMenu* menu = strategyMenu(group);
        // popup() returns at once, so the menu has to outlive this call; without the attribute
        // closed menus would pile up as children of the panel.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The menu opens on the current choice, so the arrows start from it.
        for (QAction* action : menu->actions())
            if (action->isChecked()) menu->setActiveAction(action);
        menu->popup(at);
    };
    connect(delegate_, &DuplicateGroupDelegate::strategyMenuRequested, this, popUpStrategies);
    connect(tree_, &DuplicateListView::strategyMenuRequested, this, popUpStrategies);
    listCard_ = glassListBackground(tree_);
    layout->addWidget(listCard_, 1);

    emptyPanel_ = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyPanel_);
    auto* empty = new TextLabel(
        localizedText("Nothing in this filter."),
        {.style = TextStyle::callout, .tone = TextTone::secondary, .alignment = Qt::AlignCenter});
    empty->setObjectName(QStringLiteral("duplicates.emptyFilter"));
    emptyLayout->addWidget(empty, 1);
    GlassCard* emptyCard = glassCard(emptyPanel_, 20, 6);
    emptyCard->setObjectName(QStringLiteral("duplicates.emptyFilterCard"));
    layout->addWidget(emptyCard, 1);

    // Answers while the keyboard is in this panel or one of its children, leaving the same keys to
    // the rest of the window.
    auto* selectAllShortcut =
        new QShortcut(QKeySequence::SelectAll, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(selectAllShortcut, &QShortcut::activated, selectAll_, [this] {
        if (selectAll_->isEnabled()) selectAll_->click();
    });

    // Repaints the rows and no more: the filter buttons, the bulk button and the empty card change
    // in refresh(). With the viewport as context the connection ends before tree_ could be used
    // too late.
    connect(&model_, &DuplicatesViewModel::reviewChanged, tree_->viewport(),
            [this] { tree_->viewport()->update(); });
    // Comes last because it uses the buttons, both cards and the bulk button created above.
    refresh();
}

// Builds a new menu at each call, from the state at that moment; the caller decides when it is
// deleted.
QMenu* DuplicateGroupList::strategyMenu(const QModelIndex& group) {
    const std::optional<std::size_t> number = listModel_->groupAt(group);
    auto* menu = new QMenu(this);
    // An index without a group gives an empty menu rather than null, so the caller can use the
    // result unchecked.
    if (!number) return menu;
    const DuplicateGroup& shown = model_.groups()[*number];
    menu->setObjectName(QStringLiteral("duplicates.groupStrategy.") + QString::fromStdString(shown.hexHash));
    menu->setTitle(localizedText("Keep"));
    // An action group is exclusive by default, which shows the choices as one of several.
    auto* choices = new QActionGroup(menu);
    // The id is copied for the actions below: the menu stays open after this call, and a position
    // or a reference into the groups might not match them by then.
    const Uuid id = shown.id;
    const DuplicateKeepStrategy current = model_.strategy(id);
    for (DuplicateKeepStrategy strategy : kAllDuplicateKeepStrategies) {
        QAction* action = menu->addAction(localizedText(title(strategy)));
        action->setObjectName(QString::fromUtf8(rawValue(strategy).data(), int(rawValue(strategy).size())));
        action->setCheckable(true);
        action->setChecked(strategy == current);
        choices->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, id, strategy] { model_.setGroupStrategy(id, strategy); });
    }
    return menu;
}

// Reads the view model and adjusts the panel's controls, never the other way round, so calling it
// again without a change has no effect.
void DuplicateGroupList::refresh() {
    const bool anyVisible = !model_.visibleGroups().empty();
    listCard_->setVisible(anyVisible);
    // What is hidden is the panel's parent, the widget around it, so that no empty frame stays
    // beside the list. Nesting the panel differently would change what this line hides.
    emptyPanel_->parentWidget()->setVisible(!anyVisible);
    // Yields the position of the current filter, which is also its button's id; a filter not in
    // the list falls back to the first button.
    const int checked = [this] {
        int position = 0;
        for (DuplicateContentFilter filter : kAllDuplicateContentFilters) {
            if (filter == model_.listFilter()) return position;
            ++position;
        }
        return 0;
    }();
    // Checking one button unchecks the former one, since the button group is exclusive.
    if (QAbstractButton* button = filters_->button(checked); button && !button->isChecked())
        button->setChecked(true);
    // There is no state in between here: visible groups that are partly included show as none.
    selectAll_->setState(model_.allVisibleGroupsIncluded() ? BulkSelectionState::all
                                                           : BulkSelectionState::none);
    // With no visible group there is nothing to include, and the shortcut for "Select all" tests
    // this same state.
    selectAll_->setEnabled(anyVisible);
}

}  // namespace novra
