/*
 * Shows candidates as checkable rows, optionally under headings with totals. setSections()
 * flattens the sections into one row vector, data() serves each row through roles, and the
 * delegate measures and paints from those roles alone. The checked set belongs to the model's
 * user: a click, Space or setData() only reports the wanted state to the toggle handler, and a
 * checkbox changes once setChecked() brings a new set back. The delegate and the view cast their
 * model to CandidateCheckListModel unchecked, so a proxy model cannot be put in between.
 */
#include "app/features/maintenance/candidate_check_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>

#include "app/core/language/byte_count_format.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/identifier_exposure.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr int kPadding = 10;
constexpr int kCheckSize = 16;
constexpr int kSizeWidth = 96;
constexpr int kHeadingTopGap = 10;

// Only a missing size becomes the dash; a known size of zero is still formatted as a byte count.
QString sizeText(const std::optional<std::int64_t>& size) {
    return size ? QString::fromStdString(formatByteCount(*size)) : QStringLiteral("—");
}

QString fileName(const Candidate& candidate) {
    return QString::fromStdString(fs::lastPathComponent(candidate.path));
}

// The text in at most `maxLines` lines of `width`, the last one elided.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Stops at whichever comes first, the end of the text or `maxLines`. It leaves by break, not
    // return, so endLayout() is still reached.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides how much text this line takes, so it has to be set before textLength()
        // is read below.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // Elides everything from this line's start to the end of the text, not just what the
            // layout put on the line; otherwise the cut would show no ellipsis. With two lines,
            // the first breaks normally and the second carries all that is left.
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Stateless: both the height and the drawing are worked out anew from the roles. sizeHint() and
// paint() have to use the same fonts, the same textWidth() and the same limit of two reason lines,
// or a reason wraps to more lines than its row has room for.
class CandidateRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont nameFont() { return textStyleFont(TextStyle::callout); }
    static QFont reasonFont() { return textStyleFont(TextStyle::caption); }
    static QFont headingFont() { return textStyleFont(TextStyle::caption2, QFont::DemiBold); }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // An option that carries no width yet is measured as if the row were 400 wide, so the
        // reason still wraps at a usable width.
        const int width = option.rect.width() > 0 ? option.rect.width() : 400;
        if (index.data(CandidateCheckListModel::IsHeaderRole).toBool()) {
            return {width, kHeadingTopGap + QFontMetrics(headingFont()).height() + 6};
        }
        const int lines = wrapped(index.data(CandidateCheckListModel::ReasonRole).toString(), reasonFont(),
                                  textWidth(width), 2)
                              .size();
        // 8 above, the name, a gap of 2, the reason lines, 8 below. With a name height of 16, a
        // line spacing of 14 and two lines that is 8 + 16 + 2 + 28 + 8 = 62. One reason line is
        // reserved at the least, so rows without a reason keep the common height.
        return {width, 8 + QFontMetrics(nameFont()).height() + 2 +
                           std::max(lines, 1) * QFontMetrics(reasonFont()).lineSpacing() + 8};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* view = option.widget;
        const QColor primary = primaryTextColor(view);
        const QColor secondary = secondaryTextColor(view);
        const Qt::LayoutDirection direction = option.direction;
        const QRect row = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);

        if (index.data(CandidateCheckListModel::IsHeaderRole).toBool()) {
            // Title and total share this rectangle and are drawn at its opposite ends. Its side
            // margins are equal, so it needs no mirroring for right-to-left, unlike the rectangles
            // of an item row.
            const QRect text = row.adjusted(kPadding, kHeadingTopGap, -kPadding, 0);
            painter->setFont(headingFont());
            painter->setPen(secondary);
            painter->drawText(text, Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                              index.data(Qt::DisplayRole).toString());
            painter->setFont(systemFont(textStyleFont(TextStyle::caption2).pointSizeF()));
            painter->drawText(text, Qt::AlignTrailing | Qt::AlignTop | Qt::TextSingleLine,
                              index.data(CandidateCheckListModel::SizeTextRole).toString());
            painter->restore();
            return;
        }

        // Taken from the model's flags, so protected rows and rows of a non-interactive list are
        // dimmed by the same test.
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        if (option.state & QStyle::State_HasFocus || option.state & QStyle::State_MouseOver) {
            QColor hover = primary;
            hover.setAlphaF(0.05f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(hover);
            painter->drawRoundedRect(QRectF(row).adjusted(2, 1, -2, -1), 10, 10);
        }
        // Set after the hover fill, so the fill keeps its own strength and only the checkbox and
        // the texts are dimmed. restore() at the end takes it back before the next row.
        painter->setOpacity(enabled ? 1.0 : 0.45);

        // The checkbox, centred vertically at the leading edge.
        QStyleOptionButton check;
        // Rectangles are worked out left to right and then mirrored inside the row. In a row
        // spanning 0 to 399 the box covers 10 to 25; in a right-to-left layout it lands on 374 to
        // 389, again 10 from the edge.
        check.rect = QStyle::visualRect(
            direction, row,
            QRect(row.left() + kPadding, row.center().y() - kCheckSize / 2, kCheckSize, kCheckSize));
        check.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) |
                      (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                             : QStyle::State_Off);
        check.palette = option.palette;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, view);

        const int textLeft = row.left() + kPadding + kCheckSize + 10;
        const int width = textWidth(row.width());
        const QFontMetrics nameMetrics(nameFont());
        QRect nameRect(textLeft, row.top() + 8, width, nameMetrics.height());
        painter->setFont(nameFont());
        painter->setPen(primary);
        painter->drawText(QStyle::visualRect(direction, row, nameRect), Qt::AlignLeading | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width));

        painter->setFont(reasonFont());
        painter->setPen(secondary);
        const int lineSpacing = QFontMetrics(reasonFont()).lineSpacing();
        // QRect::bottom() is top + height - 1, so adding 3 leaves the gap of 2 that sizeHint()
        // counts. Change both together.
        int y = nameRect.bottom() + 3;
        for (const QString& line :
             wrapped(index.data(CandidateCheckListModel::ReasonRole).toString(), reasonFont(), width, 2)) {
            const QRect lineRect(textLeft, y, width, lineSpacing);
            painter->drawText(QStyle::visualRect(direction, row, lineRect), Qt::AlignLeading | Qt::AlignVCenter,
                              line);
            y += lineSpacing;
        }

        // As tall as the row, so the size is centred against the name and the reason together. It
        // is drawn with the secondary pen still set from the reason.
        const QRect sizeRect(row.right() - kPadding - kSizeWidth, row.top(), kSizeWidth, row.height());
        painter->setFont(systemFont(textStyleFont(TextStyle::callout).pointSizeF()));
        painter->drawText(QStyle::visualRect(direction, row, sizeRect),
                          Qt::AlignTrailing | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(CandidateCheckListModel::SizeTextRole).toString());
        painter->restore();
    }

    // The position of the click is not looked at, which makes the whole row the target. The base
    // implementation is not called, so its own checkbox handling cannot toggle the row as well.
    // Releases on headings and locked rows return false, since toggle() refuses them.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            return static_cast<CandidateCheckListModel*>(model)->toggle(index.row());
        }
        // Double clicks would otherwise toggle twice.
        return event->type() == QEvent::MouseButtonDblClick;
    }

private:
    // Width left for name and reason: the row less both paddings, the box, the gap of 10 after it,
    // a gap of 8 before the size, and the size column. A row of 400 gives 400 - 20 - 16 - 10 - 8 -
    // 96 = 250; a row of 180 would give 30 and is held at 40.
    static int textWidth(int rowWidth) {
        return std::max(40, rowWidth - 2 * kPadding - kCheckSize - 10 - 8 - kSizeWidth);
    }
};

}  // namespace

CandidateCheckListModel::CandidateCheckListModel(QString identifierPrefix, QObject* parent)
    : QAbstractListModel(parent), identifierPrefix_(std::move(identifierPrefix)) {}

// A titled section of two items followed by an untitled one of a single item becomes four rows:
// heading, item, item, item. A titled section without items still gets its heading.
void CandidateCheckListModel::setSections(std::vector<Section> sections) {
    std::vector<Row> rows;
    for (Section& section : sections) {
        if (section.title) {
            std::int64_t total = 0;
            // Unknown sizes count as zero, so 100, unknown and 50 add up to 150. The sum has to
            // come before the loop below, which moves the items out.
            for (const Candidate& item : section.items) total += item.sizeInBytes.value_or(0);
            // Upper case by the interface language's rules, as the other section headings.
            rows.push_back({std::nullopt, section.title->toUpper(),
                            QString::fromStdString(formatByteCount(total))});
        }
        for (Candidate& item : section.items) rows.push_back({std::move(item), {}, {}});
    }
    // The sizes are compared first because this form of std::equal assumes that rows_ is at least
    // as long as the new rows.
    const bool same = rows.size() == rows_.size() &&
                      std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) {
                          return a.candidate == b.candidate && a.heading == b.heading && a.total == b.total;
                      });
    // A reset makes the view drop its current row, so it is kept for rows that really differ.
    if (same) return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Identifiers without a row are kept and do no harm. The set is not pruned by setSections(), so
// checks survive a change of rows until the next call here.
void CandidateCheckListModel::setChecked(const std::set<Uuid>& checked) {
    if (checked == checked_) return;
    checked_ = checked;
    // Without rows there is no valid first or last index to report.
    if (!rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

void CandidateCheckListModel::setInteractive(bool interactive) {
    if (interactive == interactive_) return;
    interactive_ = interactive;
    // No roles are named, which tells the view that anything may have changed; flags have no role
    // of their own to name.
    if (!rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

std::optional<Candidate> CandidateCheckListModel::candidateAt(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return rows_[static_cast<std::size_t>(row)].candidate;
}

bool CandidateCheckListModel::isCheckable(int row) const {
    const std::optional<Candidate> candidate = candidateAt(row);
    return interactive_ && candidate && !candidate->protectionReason;
}

// Leaves checked_ alone and asks the handler for the opposite of the current state. True means the
// row accepts toggling, even if no handler is set.
bool CandidateCheckListModel::toggle(int row) {
    if (!isCheckable(row)) return false;
    // A copy, because candidateAt() returns a temporary and the handler may replace the rows while
    // it runs.
    const Uuid id = candidateAt(row)->id;
    if (onToggle_) onToggle_(id, !checked_.contains(id));
    return true;
}

int CandidateCheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CandidateCheckListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Headings answer no check state, tooltip or reason; those roles fall through to an empty
    // value.
    if (!row.candidate) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole: return row.heading;
            case SizeTextRole: return row.total;
            case IsHeaderRole: return true;
            default: return {};
        }
    }
    const Candidate& candidate = *row.candidate;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return fileName(candidate);
        case Qt::ToolTipRole: return QString::fromStdString(candidate.path);
        case ReasonRole: return QString::fromStdString(candidate.reason);
        case SizeTextRole: return sizeText(candidate.sizeInBytes);
        case IsHeaderRole: return false;
        case Qt::CheckStateRole: return checked_.contains(candidate.id) ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleDescriptionRole:
            return identifiersExposed() ? QVariant(identifierPrefix_ + fileName(candidate)) : QVariant();
        default: return {};
    }
}

// Unlike toggle(), this passes on the state given in `value`, so asking for a state the row
// already has does not flip it. No dataChanged is emitted here; that follows from setChecked().
bool CandidateCheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || !isCheckable(index.row())) return false;
    const Uuid id = candidateAt(index.row())->id;
    if (onToggle_) onToggle_(id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CandidateCheckListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Headings are enabled, so they are not dimmed, but they can be neither checked nor selected.
    if (!rows_[static_cast<std::size_t>(index.row())].candidate) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable;
    if (isCheckable(index.row())) flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return flags;
}

CandidateCheckListView::CandidateCheckListView(CandidateCheckListModel* model, QWidget* parent)
    : QListView(parent) {
    setModel(model);
    // setItemDelegate() takes no ownership, so the view is made the delegate's parent. The same
    // goes for setModel(): the model must be kept alive by whoever made it.
    setItemDelegate(new CandidateRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Row heights differ between headings and one- or two-line reasons, so scrolling by whole rows
    // would jump unevenly.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    card_ = glassListBackground(this);
}

// With a current row the key is used up even when toggle() refuses it, so the base class never
// acts on Space for a heading or a locked row. Without one it goes on to the base class.
void CandidateCheckListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && currentIndex().isValid()) {
        static_cast<CandidateCheckListModel*>(model())->toggle(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace novra
