/*
 * Draws the rows of a candidate list in three styles, review, checklist and listing, and supplies
 * the view that holds them. The delegate reads its data through model roles; paint picks the
 * routine for the style, and the same rectangle helpers serve drawing, clicks and tooltips, so
 * what is drawn and what reacts stay in one place. Clicks and keys end in toggle, which writes the
 * check state to the model or asks by signal for a group change. The view adds its own hit testing
 * and keeps a cache of accessibility elements by row number, which it drops when the rows change.
 */
#include "app/ui/design/candidate_row.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/model/risk_level.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/candidate_list_accessibility.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/risk_pill.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

// Measures of the review style. The rectangle helpers and paintCandidate each build the columns
// from these, so a number written directly into one of them would shift it against the others.
constexpr int kPaddingX = 14;
constexpr int kPaddingY = 9;
constexpr int kCheckboxSize = 18;
constexpr int kCheckboxGap = 10;
constexpr int kColumnGap = 12;
constexpr int kLineGap = 2;
constexpr qreal kProtectedOpacity = 0.6;

// The listing style's measures.
constexpr int kListingPaddingX = 14;
constexpr int kListingPaddingY = 8;
// The padding takes 8 pixels at the top and bottom, which leaves 48 of the 64 for the three text
// lines and the two gaps of 2 that paintListingRow puts between them.
constexpr int kListingRowHeight = 64;

// Paths read left to right, also in a right-to-left layout: an embedding keeps the leading "/" where it
// belongs.
// The checklist style's measures.
constexpr int kChecklistPadding = 10;
constexpr int kChecklistCheckSize = 16;
constexpr int kChecklistSizeWidth = 96;
constexpr int kChecklistHeadingTopGap = 10;
// Applied to a checklist row whose item flags lack ItemIsEnabled; the review style fades by
// protection instead, with kProtectedOpacity.
constexpr qreal kUncheckableOpacity = 0.45;

QFont checklistNameFont() { return textStyleFont(TextStyle::callout); }
QFont checklistReasonFont() { return textStyleFont(TextStyle::caption); }
QFont checklistHeadingFont() { return textStyleFont(TextStyle::caption2, QFont::DemiBold); }

// The width left for the name, folder and reason. The 10 is the gap after the checkbox and the 8
// sets the text apart from the size column: a row of 400 gives 400 - 20 - 16 - 10 - 8 - 96 = 250.
// Below a row width of 190 the floor of 40 takes over. Both sizeHint and paintChecklistRow call
// this, so the reason breaks into the same lines when it is measured and when it is drawn.
int checklistTextWidth(int rowWidth) {
    return std::max(40,
                    rowWidth - 2 * kChecklistPadding - kChecklistCheckSize - 10 - 8 - kChecklistSizeWidth);
}

// The text in at most `maxLines` lines of `width`, the last one elided.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        // The text ran out before maxLines was reached, so the result is shorter than the limit.
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last permitted line takes all the text from its start, not just what the layout
        // fitted into it. With maxLines of 2 and a text of four lines, the second entry is lines
        // two to four elided to the width; a remainder that fits comes through whole.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // A line broken at a space keeps that space at its end, so it is trimmed off.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QFont nameFont() { return textStyleFont(TextStyle::body, QFont::Medium); }
QFont pathFont() { return textStyleFont(TextStyle::caption); }
QFont lockFont() { return textStyleFont(TextStyle::caption, QFont::Medium); }
QFont sizeFont() { return textStyleFont(TextStyle::callout); }
QFont headerFont() {
    QFont font = textStyleFont(TextStyle::caption2, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

// A row with no data under this role reads as the enumerator whose value is 0, because an invalid
// QVariant converts to 0. The same holds for riskOf.
CandidateListRowKind kindOf(const QModelIndex& index) {
    return static_cast<CandidateListRowKind>(index.data(CandidateListRole::kind).toInt());
}

// Protection hangs on the reason being present, not on its text: an empty string stored under the
// role still makes the row protected.
bool isProtected(const QModelIndex& index) {
    return index.data(CandidateListRole::protectionReason).isValid();
}

RiskLevel riskOf(const QModelIndex& index) {
    return static_cast<RiskLevel>(index.data(CandidateListRole::risk).toInt());
}

// A logical (left-to-right) rectangle placed for the row's direction.
QRect placed(const QStyleOptionViewItem& option, const QRect& logical) {
    return QStyle::visualRect(option.direction, option.rect, logical);
}

// The width the size column takes: the widest of its text and a typical size, so sizes line up.
int sizeColumnWidth(const QString& text) {
    const QFontMetrics metrics(sizeFont());
    return qMax(metrics.horizontalAdvance(text), metrics.horizontalAdvance(QStringLiteral("000.00 MB")));
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Shared by the review and checklist styles. The painter's opacity is left as the caller set it,
// so a faded row also fades its box, while pen, brush and render hints are restored at the end.
void paintCheckbox(QPainter& painter, const QRectF& box, bool checked, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.4 outline falls outside the shape it follows; the inset of 0.75 keeps it
    // within the box.
    const QRectF shape = box.adjusted(0.75, 0.75, -0.75, -0.75);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent(widget));
        painter.drawRoundedRect(shape, 5, 5);
        QPen tick(Palette::onAccent(Palette::appearanceOf(widget)), 2.0, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin);
        painter.setPen(tick);
        // Maps fractions of the shape to points, so the tick scales with the box: for a box of 18
        // the shape is 16.5 wide and x of 0.26 lies about 4.3 from its left edge.
        const auto at = [&](qreal x, qreal y) {
            return QPointF(shape.left() + x * shape.width(), shape.top() + y * shape.height());
        };
        const QPointF points[] = {at(0.26, 0.53), at(0.43, 0.70), at(0.75, 0.33)};
        painter.drawPolyline(points, 3);
    } else {
        painter.setPen(QPen(withAlpha(primaryTextColor(widget), 0.38), 1.4));
        painter.setBrush(withAlpha(Palette::surface(widget), 0.9));
        painter.drawRoundedRect(shape, 5, 5);
    }
    painter.restore();
}

}  // namespace

CandidateRow::CandidateRow(QObject* parent, Style style) : QStyledItemDelegate(parent), style_(style) {}

// An absent size and a size of zero are told apart: no value under the role gives a dash, while 0
// is formatted as a byte count.
QString CandidateRow::sizeText(const QModelIndex& index) {
    const QVariant size = index.data(CandidateListRole::sizeInBytes);
    return size.isValid() ? QString::fromStdString(formatByteCount(size.toLongLong()))
                          : localizedText("\u2014");
}

// The height must agree with what the paint routines lay out, since they place their lines from
// the same fonts and gaps. In the checklist it also depends on the width, because the reason
// wraps.
QSize CandidateRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (style_ == Style::listing) return {option.rect.width(), kListingRowHeight};
    if (style_ == Style::checklist) {
        // An option that carries no width yet would wrap the reason at the 40 pixel floor and give
        // a row that is too tall, so 400 stands in.
        const int width = option.rect.width() > 0 ? option.rect.width() : 400;
        if (kindOf(index) == CandidateListRowKind::groupHeader) {
            return {width, kChecklistHeadingTopGap + QFontMetrics(checklistHeadingFont()).height() + 6};
        }
        const auto reasonLines = wrapped(index.data(CandidateListRole::reason).toString(),
                                         checklistReasonFont(), checklistTextWidth(width), 2)
                                     .size();
        // At least one line is reserved below the name. A folder adds its own, so a folder with a
        // reason of two lines makes three, matching the order in which paintChecklistRow draws
        // them.
        int lines = std::max(static_cast<int>(reasonLines), 1);
        if (index.data(CandidateListRole::folder).isValid()) ++lines;
        return {width, 8 + QFontMetrics(checklistNameFont()).height() + 2 +
                           lines * QFontMetrics(checklistReasonFont()).lineSpacing() + 8};
    }
    // A group header and an unprotected candidate get the same height here; paintHeader then sets
    // its text against the bottom edge of that space.
    int height = 2 * kPaddingY + lineHeight(nameFont()) + kLineGap + lineHeight(pathFont());
    if (kindOf(index) == CandidateListRowKind::candidate && isProtected(index)) {
        height += kLineGap + lineHeight(lockFont());
    }
    return QSize(320, height);
}

// The result is already mirrored for the row's direction. It is empty where no checkbox is drawn:
// in the listing and on group headers.
QRect CandidateRow::checkboxRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (style_ == Style::listing || kindOf(index) != CandidateListRowKind::candidate) return {};
    if (style_ == Style::checklist) {
        const QRect row = option.rect;
        return placed(option,
                      QRect(row.left() + kChecklistPadding, row.center().y() - kChecklistCheckSize / 2,
                            kChecklistCheckSize, kChecklistCheckSize));
    }
    const QRect row = option.rect;
    // The centre of an even height rounds down, and the added 1 makes up for it. In a row of 64
    // from top 0 the centre is 31, so the box starts at 31 - 9 + 1 = 23 and leaves 23 pixels above
    // and below.
    return placed(option, QRect(row.left() + kPaddingX, row.center().y() - kCheckboxSize / 2 + 1,
                                kCheckboxSize, kCheckboxSize));
}

// An empty result means no pill, which is how low risk, headers and the other two styles come out.
// paintCandidate tests for it, and in helpEvent an empty rectangle contains no point, so the
// tooltip falls through to the path.
QRect CandidateRow::riskPillRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (style_ != Style::review) return {};
    if (kindOf(index) != CandidateListRowKind::candidate || riskOf(index) == RiskLevel::low) return {};
    const QRect row = option.rect;
    const QSize pill = RiskPill::size(riskOf(index));
    // The last pixel column of the pill. The size width must be worked out as in paintCandidate,
    // or pill and size would overlap. With the row's right edge at 599 and a size width of 70, the
    // size starts at 516 and the pill ends at 503, leaving the column gap of 12.
    const int right =
        row.right() - kPaddingX - qMax(minimumSizeWidth_, sizeColumnWidth(sizeText(index))) - kColumnGap;
    return placed(option, QRect(right - pill.width() + 1, row.center().y() - pill.height() / 2, pill.width(),
                                pill.height()));
}

// Painting, clicks and tooltips all ask here for the button. The size depends on the bulk state,
// so the clickable area follows what is drawn. Outside the review style it is empty and so never
// hit.
QRect CandidateRow::groupButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (style_ != Style::review || kindOf(index) != CandidateListRowKind::groupHeader) return {};
    const auto state = static_cast<BulkSelectionState>(index.data(CandidateListRole::bulkState).toInt());
    const QSize size = BulkSelectionButton::capsuleSize(BulkSelectionButton::Scope::group, state);
    const QRect row = option.rect;
    // The middle of the header's text line, which paintHeader also ends 6 pixels above the bottom
    // edge; the button is centred on the text and not on the row.
    const int centre = row.bottom() - 6 - lineHeight(headerFont()) / 2;
    return placed(option, QRect(row.right() - kPaddingX - size.width() + 1, centre - size.height() / 2,
                                size.width(), size.height()));
}

// The direction controls in the name are dealt with before it is measured, and the isolation is
// put on after eliding. In the other order the elision could cut off part of what the isolation
// adds.
QString CandidateRow::nameLine(const QModelIndex& index, const QFontMetrics& metrics, int width,
                               Qt::TextElideMode mode) {
    const std::string name = withInertDirectionControls(index.data(Qt::DisplayRole).toString().toStdString());
    return QString::fromStdString(
        isolatedFigure(metrics.elidedText(QString::fromStdString(name), mode, width).toStdString()));
}

QString CandidateRow::pathLine(const QModelIndex& index, const QFontMetrics& metrics, int width) {
    return pathText(index.data(CandidateListRole::path).toString(), metrics, width);
}

QString CandidateRow::pathText(const QString& text, const QFontMetrics& metrics, int width) {
    // A path reads left to right in every language; the leading mark keeps the line's direction left to
    // right too, so its slashes stay in place in Arabic.
    const std::string path = withInertDirectionControls(text.toStdString());
    // The mark (U+200E) and the isolation go on after eliding, so the cut in the middle cannot
    // remove them. Eliding in the middle keeps both the start of the path and its last part
    // readable.
    return QChar(0x200E) +
           QString::fromStdString(isolatedPath(
               metrics.elidedText(QString::fromStdString(path), Qt::ElideMiddle, width).toStdString()));
}

void CandidateRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // A row arriving is drawn in its pose (a list that moves its rows, a row on its way in).
    const RowMotion::Drawing drawing(painter, option, index);
    // Saved within the lifetime of the drawing pose: both ways out restore the painter first, and
    // the pose ends after that, when the function returns. A new early return needs its own
    // restore.
    painter->save();
    if (style_ == Style::listing) {
        // The listing places its columns for the row's direction itself and lets each text keep its own.
        paintListingRow(*painter, option, index);
        painter->restore();
        return;
    }
    // Makes AlignLeading and AlignTrailing follow the row's direction. The routines below rely on
    // it along with placed, which mirrors the rectangles but not the text within them.
    painter->setLayoutDirection(option.direction);
    if (style_ == Style::checklist) {
        paintChecklistRow(*painter, option, index);
    } else if (kindOf(index) == CandidateListRowKind::groupHeader) {
        paintHeader(*painter, option, index);
    } else {
        paintCandidate(*painter, option, index);
    }
    painter->restore();
}

// Works from the trailing edge inwards: the size and pill are fixed first, and the name, path and
// lock line share what is left after the checkbox.
void CandidateRow::paintCandidate(QPainter& painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const QRect row = option.rect;
    const bool protectedItem = isProtected(index);
    painter.setRenderHint(QPainter::Antialiasing);

    // A protected row gets no hover highlight, as a click on it changes nothing.
    if (option.state & QStyle::State_MouseOver && !protectedItem) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(row).adjusted(4, 1, -4, -1), 10, 10);
        painter.fillPath(hover, withAlpha(primaryTextColor(widget), 0.045));
    }
    if (option.state & QStyle::State_HasFocus) {
        painter.setPen(QPen(withAlpha(Palette::accent(widget), 0.7), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(row).adjusted(4.5, 1.5, -4.5, -1.5), 10, 10);
    }
    // Set after the focus ring, so the ring keeps its strength, and before all the rest, which is
    // faded together. The restore in paint brings the opacity back.
    if (protectedItem) painter.setOpacity(kProtectedOpacity);

    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    paintCheckbox(painter, checkboxRect(option, index), checked, widget);

    // The trailing columns: the size, then the badge before it.
    const QString size = sizeText(index);
    // The same width as in riskPillRect; change the two together.
    const int sizeWidth = qMax(minimumSizeWidth_, sizeColumnWidth(size));
    const QRect sizeRect =
        placed(option, QRect(row.right() - kPaddingX - sizeWidth + 1, row.top(), sizeWidth, row.height()));
    painter.setFont(sizeFont());
    painter.setPen(secondaryTextColor(widget));
    // Isolated, so a right-to-left row draws "66 KB" rather than "KB 66".
    painter.drawText(sizeRect, Qt::AlignVCenter | Qt::AlignTrailing,
                     QString::fromStdString(isolatedFigure(size.toStdString())));

    const QRect pill = riskPillRect(option, index);
    if (!pill.isNull()) RiskPill::paint(painter, pill, riskOf(index), Palette::appearanceOf(widget));

    // The text column between the checkbox and the trailing columns.
    const int textLeft = row.left() + kPaddingX + kCheckboxSize + kCheckboxGap;
    // In a row from 0 to 599 with a size width of 70 the text starts at 42. Without a pill it may
    // run to 599 - 14 - 70 - 12 = 503, a width of 461; a pill of 40 takes itself and one more gap,
    // leaving 409.
    const int trailingStart =
        pill.isNull() ? row.right() - kPaddingX - sizeWidth - kColumnGap
                      : row.right() - kPaddingX - sizeWidth - kColumnGap - pill.width() - kColumnGap;
    // In a very narrow row the trailing columns can pass the text's start; the width then stays at
    // 0 instead of going negative.
    const int textWidth = qMax(0, trailingStart - textLeft);
    const int nameHeight = lineHeight(nameFont());
    const int pathHeight = lineHeight(pathFont());
    const int lockHeight = protectedItem ? kLineGap + lineHeight(lockFont()) : 0;
    // The two or three lines are centred as one block, so the lock line moves the name and path up
    // instead of hanging below them.
    int y = row.center().y() - (nameHeight + kLineGap + pathHeight + lockHeight) / 2 + 1;

    const QFontMetrics nameMetrics(nameFont());
    painter.setFont(nameFont());
    painter.setPen(primaryTextColor(widget));
    const QRect nameRect = placed(option, QRect(textLeft, y, textWidth, nameHeight));
    painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeading,
                     nameLine(index, nameMetrics, textWidth, Qt::ElideRight));
    y += nameHeight + kLineGap;

    const QFontMetrics pathMetrics(pathFont());
    painter.setFont(pathFont());
    painter.setPen(secondaryTextColor(widget));
    const QRect pathRect = placed(option, QRect(textLeft, y, textWidth, pathHeight));
    painter.drawText(pathRect, Qt::AlignVCenter | Qt::AlignLeading, pathLine(index, pathMetrics, textWidth));
    y += pathHeight + kLineGap;

    if (protectedItem) {
        const QColor amber = Palette::warning(widget);
        const int lockLine = lineHeight(lockFont());
        // The icon is as tall as the font's ascent, so it matches the letters, and is then centred
        // in the full line height.
        const int iconSize = QFontMetrics(lockFont()).ascent();
        const QRect iconRect =
            placed(option, QRect(textLeft, y + (lockLine - iconSize) / 2, iconSize, iconSize));
        // The pixmap is requested for the device's pixel ratio, so the icon is not scaled up from
        // a coarser one on a dense screen.
        painter.drawPixmap(iconRect.topLeft(), symbolPixmap(QStringLiteral("lock.fill"), iconSize, amber,
                                                            painter.device()->devicePixelRatioF()));
        const int reasonLeft = textLeft + iconSize + 4;
        const QRect reasonRect =
            placed(option, QRect(reasonLeft, y, qMax(0, textWidth - iconSize - 4), lockLine));
        painter.setFont(lockFont());
        painter.setPen(amber);
        painter.drawText(reasonRect, Qt::AlignVCenter | Qt::AlignLeading,
                         QFontMetrics(lockFont())
                             .elidedText(index.data(CandidateListRole::protectionReason).toString(),
                                         Qt::ElideRight, reasonRect.width()));
    }
}

void CandidateRow::paintHeader(QPainter& painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const QRect row = option.rect;
    const auto state = static_cast<BulkSelectionState>(index.data(CandidateListRole::bulkState).toInt());
    const QRect button = groupButtonRect(option, index);
    BulkSelectionButton::paintCapsule(painter, button, BulkSelectionButton::Scope::group, state,
                                      primaryTextColor(widget), secondaryTextColor(widget),
                                      Palette::accent(widget), option.direction);
    // In a header the focus ring goes around the button, the part that acts, and not around the
    // row. Half the ring's height as radius gives it round ends.
    if (option.state & QStyle::State_HasFocus) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::accent(widget), 1.5));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(button).adjusted(-1, -1, 1, 1);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }

    const QFont font = headerFont();
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    // Puts the last pixel row of the text at bottom - 6, the baseline of the sum that
    // groupButtonRect uses for its centre.
    const int top = row.bottom() - 6 - line + 1;
    const QString bytes =
        QString::fromStdString(formatByteCount(index.data(CandidateListRole::groupBytes).toLongLong()));
    const int bytesWidth = metrics.horizontalAdvance(bytes);
    // The button's rectangle is already mirrored, so just its width is used here; its left or
    // right edge would be wrong in this left-to-right arithmetic.
    const int buttonWidth = button.width();
    const QRect bytesRect = placed(
        option, QRect(row.right() - kPaddingX - buttonWidth - 10 - bytesWidth + 1, top, bytesWidth, line));
    painter.setFont(font);
    painter.setPen(secondaryTextColor(widget));
    painter.drawText(bytesRect, Qt::AlignVCenter | Qt::AlignTrailing, bytes);

    const int titleLeft = row.left() + kPaddingX;
    // The title gets what the button, the byte count and the gaps of 10 and 8 leave. For a row
    // from 0 to 599 with a button of 90 and bytes of 50 that is 599 - 14 - 90 - 10 - 50 - 8 - 14 =
    // 413.
    const int titleWidth = qMax(0, row.right() - kPaddingX - buttonWidth - 10 - bytesWidth - 8 - titleLeft);
    // Upper case comes before eliding because capitals are usually wider. The locale decides the
    // letters, as some languages have their own capitals.
    const QString title = QLocale().toUpper(index.data(Qt::DisplayRole).toString());
    painter.drawText(placed(option, QRect(titleLeft, top, titleWidth, line)),
                     Qt::AlignVCenter | Qt::AlignLeading,
                     metrics.elidedText(title, Qt::ElideRight, titleWidth));
}

// Draws both kinds of checklist row. A heading returns early; an item goes down from the top edge
// by the same steps that sizeHint adds up.
void CandidateRow::paintChecklistRow(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QWidget* view = option.widget;
    const QColor primary = primaryTextColor(view);
    const QColor secondary = secondaryTextColor(view);
    const QRect row = option.rect;
    painter.setRenderHint(QPainter::Antialiasing);

    if (kindOf(index) == CandidateListRowKind::groupHeader) {
        const QRect text = row.adjusted(kChecklistPadding, kChecklistHeadingTopGap, -kChecklistPadding, 0);
        painter.setFont(checklistHeadingFont());
        painter.setPen(secondary);
        painter.drawText(text, Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                         QLocale().toUpper(index.data(Qt::DisplayRole).toString()));
        painter.setFont(systemFont(textStyleFont(TextStyle::caption2).pointSizeF()));
        painter.drawText(
            text, Qt::AlignTrailing | Qt::AlignTop | Qt::TextSingleLine,
            QString::fromStdString(formatByteCount(index.data(CandidateListRole::groupBytes).toLongLong())));
        return;
    }

    const bool enabled = index.flags() & Qt::ItemIsEnabled;
    // Focus and hover share one highlight. It is drawn before the opacity is lowered, so a
    // disabled row shows it at the usual strength.
    if (option.state & QStyle::State_HasFocus || option.state & QStyle::State_MouseOver) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(primary, 0.05));
        painter.drawRoundedRect(QRectF(row).adjusted(2, 1, -2, -1), 10, 10);
    }
    painter.setOpacity(enabled ? 1.0 : kUncheckableOpacity);

    // The review's checkbox, centred vertically at the leading edge.
    paintCheckbox(painter, checkboxRect(option, index), index.data(Qt::CheckStateRole).toInt() == Qt::Checked,
                  view);

    // The 10 is the gap that checklistTextWidth subtracts. The rectangles from here on are logical
    // ones and are mirrored by placed as each is drawn.
    const int textLeft = row.left() + kChecklistPadding + kChecklistCheckSize + 10;
    const int width = checklistTextWidth(row.width());
    const QFontMetrics nameMetrics(checklistNameFont());
    const QRect nameRect(textLeft, row.top() + 8, width, nameMetrics.height());
    painter.setFont(checklistNameFont());
    painter.setPen(primary);
    painter.drawText(placed(option, nameRect), Qt::AlignLeading | Qt::AlignVCenter,
                     nameLine(index, nameMetrics, width, Qt::ElideMiddle));

    painter.setFont(checklistReasonFont());
    painter.setPen(secondary);
    const int lineSpacing = QFontMetrics(checklistReasonFont()).lineSpacing();
    // bottom() is the last pixel inside the rectangle, so adding 3 leaves the gap of 2 that
    // sizeHint counts. With a name height of 20 in a row at 0, the name covers 8 to 27 and the
    // next line starts at 30 = 8 + 20 + 2.
    int y = nameRect.bottom() + 3;
    // The same test for a valid value as in sizeHint, so a line is drawn exactly when one was
    // reserved.
    if (const QVariant folder = index.data(CandidateListRole::folder); folder.isValid()) {
        painter.drawText(placed(option, QRect(textLeft, y, width, lineSpacing)),
                         Qt::AlignLeading | Qt::AlignVCenter,
                         pathText(folder.toString(), QFontMetrics(checklistReasonFont()), width));
        y += lineSpacing;
    }
    for (const QString& line :
         wrapped(index.data(CandidateListRole::reason).toString(), checklistReasonFont(), width, 2)) {
        painter.drawText(placed(option, QRect(textLeft, y, width, lineSpacing)),
                         Qt::AlignLeading | Qt::AlignVCenter, line);
        y += lineSpacing;
    }

    const QRect sizeRect(row.right() - kChecklistPadding - kChecklistSizeWidth, row.top(),
                         kChecklistSizeWidth, row.height());
    painter.setFont(systemFont(textStyleFont(TextStyle::callout).pointSizeF()));
    painter.drawText(placed(option, sizeRect), Qt::AlignTrailing | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(isolatedFigure(sizeText(index).toStdString())));
}

void CandidateRow::paintListingRow(QPainter& painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const QRect inner =
        option.rect.adjusted(kListingPaddingX, kListingPaddingY, -kListingPaddingX, -kListingPaddingY);
    // This and the local nameFont and pathFont hide the functions of the same names, which give
    // the review style's fonts.
    const QFont sizeFont = textStyleFont(TextStyle::caption);
    const QString size = sizeText(index);
    // Measured from this row's own text plus a gap of 12, with no common minimum, so the text
    // column can differ in width from row to row.
    const int sizeWidth = QFontMetrics(sizeFont).horizontalAdvance(size) + 12;
    // The size's width is taken off the trailing side, left in a right-to-left row and right
    // otherwise. It comes off the full height, so the reason and path stay clear of it as well as
    // the name.
    const QRect texts = inner.adjusted(rightToLeft ? sizeWidth : 0, 0, rightToLeft ? 0 : -sizeWidth, 0);
    const Qt::Alignment lead = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    if (option.state & QStyle::State_HasFocus) {
        painter.setPen(QPen(withAlpha(Palette::accent(widget), 0.7), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(option.rect).adjusted(4.5, 1.5, -4.5, -1.5), 10, 10);
    }

    painter.setFont(sizeFont);
    painter.setPen(Palette::secondaryText(widget));
    painter.drawText(inner, (rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, size);

    const QFont nameFont = textStyleFont(TextStyle::body, QFont::Medium);
    const QFont reasonFont = textStyleFont(TextStyle::caption);
    const QFont pathFont = textStyleFont(TextStyle::caption2);
    int y = texts.top();
    const int nameHeight = QFontMetrics(nameFont).height();
    painter.setFont(nameFont);
    painter.setPen(primaryTextColor(widget));
    painter.drawText(QRect(texts.left(), y, texts.width(), nameHeight), lead,
                     nameLine(index, QFontMetrics(nameFont), texts.width(), Qt::ElideMiddle));
    y += nameHeight + 2;
    const int reasonHeight = QFontMetrics(reasonFont).height();
    painter.setFont(reasonFont);
    painter.setPen(Palette::secondaryText(widget));
    painter.drawText(
        QRect(texts.left(), y, texts.width(), reasonHeight), lead,
        QFontMetrics(reasonFont)
            .elidedText(index.data(CandidateListRole::reason).toString(), Qt::ElideRight, texts.width()));
    y += reasonHeight + 2;
    painter.setFont(pathFont);
    painter.drawText(QRect(texts.left(), y, texts.width(), QFontMetrics(pathFont).height()), lead,
                     pathLine(index, QFontMetrics(pathFont), texts.width()));
}

// The result tells the view whether the event is used up. In the review style it is true even when
// nothing changed, so the click goes no further; in the other styles it is true just when the
// model accepted the new state, and otherwise the view may act on the event itself.
bool CandidateRow::toggle(QAbstractItemModel* model, const QModelIndex& index) {
    if (kindOf(index) == CandidateListRowKind::groupHeader) {
        if (style_ != Style::review) return false;
        // The delegate changes no check itself for a group; whoever is connected to the signal
        // decides what the request does.
        emit groupToggleRequested(index);
        return true;
    }
    // A protected row, or one disabled while a run goes on, keeps its check.
    const Qt::ItemFlags flags = index.flags();
    if (isProtected(index) || !(flags & Qt::ItemIsEnabled) || !(flags & Qt::ItemIsUserCheckable)) {
        return style_ == Style::review;
    }
    // A partly checked item counts as not checked here, so toggling it checks it.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool toggled = model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return style_ == Style::review || toggled;
}

// Turns left clicks and the Space and Select keys into toggle calls. Returning false leaves the
// event to the view's own handling.
bool CandidateRow::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            if (style_ == Style::checklist) {
                // A click anywhere on the row toggles it; a double click would otherwise toggle twice.
                if (event->type() == QEvent::MouseButtonRelease) return toggle(model, index);
                // A press is left to the view, which can then move the current row and selection;
                // the double click is used up here.
                return event->type() == QEvent::MouseButtonDblClick;
            }
            // A header toggles its group by its button; an item row by a click anywhere on it.
            if (kindOf(index) == CandidateListRowKind::groupHeader &&
                !groupButtonRect(option, index).contains(mouse->position().toPoint()))
                return false;
            if (event->type() != QEvent::MouseButtonRelease) return true;  // the release toggles
            return toggle(model, index);
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // A key on a header goes straight to toggle with no test of the button's area, since
            // there is no pointer position to compare.
            if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
            return toggle(model, index);
        }
        default:
            return false;
    }
}

// Chooses the text by what lies under the pointer: the button's title, the pill's help or,
// elsewhere on an item, the whole path that the row may show elided. A header away from its button
// gives no text, which hides a tooltip still on show.
bool CandidateRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QString text;
    if (kindOf(index) == CandidateListRowKind::groupHeader) {
        if (groupButtonRect(option, index).contains(event->pos())) {
            const auto state =
                static_cast<BulkSelectionState>(index.data(CandidateListRole::bulkState).toInt());
            text = BulkSelectionButton::title(BulkSelectionButton::Scope::group, state);
        }
    } else if (riskPillRect(option, index).contains(event->pos())) {
        text = RiskPill::helpText();
    } else {
        text = index.data(CandidateListRole::path).toString();
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), text, view);
    }
    // Reported as handled even without text, so no other tooltip takes its place.
    return true;
}

// The model must not be null, as the members read it without a check. The delegate is created as a
// child of the view, which therefore deletes it; setItemDelegate does not take ownership.
CandidateListView::CandidateListView(CandidateListModel* model, CandidateRow::Style style, QWidget* parent,
                                     RowMoves moves)
    : QListView(parent), model_(model), delegate_(new CandidateRow(this, style)) {
    installDesignAccessibility();
    // Before the model is set: the motion hears of a change before the view does.
    if (moves == RowMoves::arriveAndLeave) (new RowMotion(this, model))->setKeyRole(CandidateListRole::key);
    setModel(model);
    // A row's element stands for a row number: when rows come, go or move, the elements are made anew.
    for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, changed, this, &CandidateListView::forgetItemElements);
    connect(model, &QAbstractItemModel::rowsMoved, this, &CandidateListView::forgetItemElements);
    connect(model, &QAbstractItemModel::modelReset, this, &CandidateListView::forgetItemElements);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CandidateListView::forgetItemElements);
    // A model that goes first leaves no element that would still read it.
    connect(model, &QObject::destroyed, this, &CandidateListView::forgetItemElements);
    setItemDelegate(delegate_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, pointer moves arrive just while a button is held, and the hover highlight
    // needs them at other times too.
    setMouseTracking(true);
    if (style == CandidateRow::Style::review) {
        // Uniform sizes also switch indexAt to its arithmetic; the checklist stays out of this
        // because its rows differ in height.
        setUniformItemSizes(true);
        // In the review a row's state is its check, so clicks select nothing; the current row
        // still moves and carries the focus ring.
        setSelectionMode(QAbstractItemView::NoSelection);
    } else {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAttribute(Qt::WA_Hover);
    }
    card_ = glassListBackground(this);
}

CandidateListView::~CandidateListView() {
    // The rows' elements end with the view: none is made again while its parts are torn down.
    closing_ = true;
    forgetItemElements();
}

// Guards the use of model_ in itemElement. When the view shows another model, or its model has
// been destroyed, model() differs from model_ and no row is answered for.
bool CandidateListView::answersForRows() const {
    // While a base class's destructor runs (its children going) the object is no longer this class.
    return qobject_cast<const CandidateListView*>(static_cast<const QObject*>(this)) && !closing_ &&
           model() == model_;
}

// An element may have been deleted through the accessibility registry while its entry stays in the
// map. The stored pointer is therefore compared with what the registry now holds under the id, and
// not dereferenced, before it is handed out.
QAccessibleInterface* CandidateListView::cachedItemElement(int row) const {
    const auto found = itemElements_.find(row);
    if (found == itemElements_.end()) return nullptr;
    const auto [id, element] = found->second;
    return QAccessible::accessibleInterface(id) == element ? element : nullptr;
}

// The reverse of itemElement, by a search through the cached rows. A null, unknown or no longer
// registered element gives -1, which is not a valid row.
int CandidateListView::rowOfItemElement(const QAccessibleInterface* element) const {
    if (!element) return -1;
    for (const auto& [row, made] : itemElements_)
        if (made.second == element && cachedItemElement(row) == element) return row;
    return -1;
}

// Makes the element on first request and returns the same one until the cache is cleared. A row
// outside the model gives null, and a stale entry is replaced.
QAccessibleInterface* CandidateListView::itemElement(int row) const {
    if (!answersForRows() || row < 0 || row >= model_->rowCount()) return nullptr;
    if (QAccessibleInterface* cached = cachedItemElement(row)) return cached;
    QAccessibleInterface* element = makeCandidateItemAccessible(const_cast<CandidateListView*>(this), row);
    // Registering hands the element to Qt's accessibility cache, and the id is what later deletes
    // it. Both are kept because forgetItemElements checks that they still belong together.
    itemElements_[row] = {QAccessible::registerAccessibleInterface(element), element};
    return element;
}

void CandidateListView::forgetItemElements() {
    // The map is emptied before the first deletion, so a call that comes back into the view
    // meanwhile finds no element that is about to go.
    const auto elements = std::exchange(itemElements_, {});
    // Only an element the cache still holds under its id is ours to delete.
    for (const auto& [row, made] : elements)
        if (QAccessible::accessibleInterface(made.first) == made.second)
            QAccessible::deleteAccessibleInterface(made.first);
}

// Finds the row by division when rows of one height are stacked without gaps; other layouts go to
// QListView. The whole viewport width counts as the row, although the review's size hint is just
// 320 wide.
QModelIndex CandidateListView::indexAt(const QPoint& point) const {
    const int rows = model_->rowCount();
    if (!uniformItemSizes() || rows == 0 || spacing() != 0 || flow() != QListView::TopToBottom ||
        isWrapping() || viewMode() != QListView::ListMode)
        return QListView::indexAt(point);
    const int height = sizeHintForRow(0);
    // Scrolling is per pixel, so the offset adds directly. With a height of 52, an offset of 100
    // and a point at 30, the sum is 130 and 130 / 52 gives row 2.
    const int y = point.y() + verticalOffset();
    if (height <= 0 || y < 0 || point.x() < 0 || point.x() >= viewport()->width()) return {};
    const int row = y / height;
    // The space below the last row divides to a number past the end and yields an invalid index.
    return row < rows ? model_->index(row) : QModelIndex();
}

// Asks the delegate directly with the view's option, so indexAt divides by the height the delegate
// itself reports. A row out of range gives -1, which indexAt takes as no row.
int CandidateListView::sizeHintForRow(int row) const {
    if (row < 0 || row >= model_->rowCount()) return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return delegate_->sizeHint(option, model_->index(row)).height();
}

// The platform's shortcut for selecting all marks items in the model instead of selecting rows,
// and is accepted here so that QListView does not handle it too.
void CandidateListView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        model_->markAll();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace novra
