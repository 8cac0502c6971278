#include "app/features/analyze/analyze_rows.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/core/language/byte_count_format.h"
#include "app/features/analyze/overview_storage_landscape.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr int kRowHeight = 44;
constexpr int kLargeFileRowHeight = 50;
constexpr int kSizeColumn = 76;
constexpr int kBarWidth = 120;

QString nameOf(const AnalyzeRow& row) { return QString::fromStdString(fs::lastPathComponent(row.url)); }

// A name keeps its own direction inside a row of the other one (".local" stays ".local" in Arabic); a
// path always reads left to right.
QString isolatedName(const QString& name) { return QChar(0x2068) + name + QChar(0x2069); }
QString isolatedPath(const QString& path) { return QChar(0x2066) + path + QChar(0x2069); }

QString sizeOf(const AnalyzeRow& row) {
    return row.allocatedBytes ? QString::fromStdString(formatByteCount(*row.allocatedBytes))
                              : localizedText("—");
}

bool opens(const AnalyzeRow& row) { return row.isDirectory && row.isReadable; }

QString trashLabel() { return localizedText("Move to Trash"); }

}  // namespace

// The model
// -----------------------------------------------------------------------------------------------------

AnalyzeRowsModel::AnalyzeRowsModel(bool largeFiles, QObject* parent)
    : QAbstractListModel(parent), largeFiles_(largeFiles) {}

void AnalyzeRowsModel::setRows(std::vector<AnalyzeRow> rows) {
    const std::vector<AnalyzeRow>& shown = this->rows();
    if (rows == shown) return;
    const bool extends = rows.size() > shown.size() && !shown.empty() &&
                         std::equal(shown.begin(), shown.end(), rows.begin(),
                                    [](const AnalyzeRow& a, const AnalyzeRow& b) { return a.id == b.id; });
    if (extends) {
        beginInsertRows({}, count_, static_cast<int>(rows.size()) - 1);
        own_ = std::move(rows);
        source_ = &own_;
        count_ = static_cast<int>(own_.size());
        endInsertRows();
        return;
    }
    beginResetModel();
    own_ = std::move(rows);
    source_ = &own_;
    count_ = static_cast<int>(own_.size());
    endResetModel();
}

void AnalyzeRowsModel::showRows(const std::vector<AnalyzeRow>& rows) {
    beginResetModel();
    if (&rows != &own_) std::vector<AnalyzeRow>().swap(own_);
    source_ = &rows;
    count_ = static_cast<int>(rows.size());
    endResetModel();
}

void AnalyzeRowsModel::rowsGrew() {
    const int size = static_cast<int>(source_->size());
    if (size <= count_) return;
    beginInsertRows({}, count_, size - 1);
    count_ = size;
    endInsertRows();
}

void AnalyzeRowsModel::setFullBarBytes(double bytes) {
    bytes = std::max(1.0, bytes);
    if (bytes == fullBarBytes_) return;
    fullBarBytes_ = bytes;
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

double AnalyzeRowsModel::fraction(const AnalyzeRow& row) const {
    if (!row.allocatedBytes || *row.allocatedBytes < 1) return 0;
    return std::min(1.0, static_cast<double>(*row.allocatedBytes) / fullBarBytes_);
}

void AnalyzeRowsModel::setExecuting(bool executing) {
    if (executing == executing_) return;
    executing_ = executing;
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

int AnalyzeRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QString AnalyzeRowsModel::accessibleLabel(const AnalyzeRow& row) const {
    if (largeFiles_) return localizedText("%@, %@", {nameOf(row).toStdString(), sizeOf(row).toStdString()});
    QStringList parts{nameOf(row), localizedText(row.isDirectory ? "folder" : "file")};
    if (row.allocatedBytes) parts << sizeOf(row);
    if (!row.isReadable) parts << localizedText("no access");
    return parts.join(QStringLiteral(", "));
}

QVariant AnalyzeRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AnalyzeRow& row = rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return nameOf(row);
        case Qt::AccessibleTextRole:
            return accessibleLabel(row);
        case Qt::AccessibleDescriptionRole:
            if (!largeFiles_ && identifiersExposed()) return QStringLiteral("analyze.row.") + nameOf(row);
            return {};
        case Qt::ToolTipRole:
            if (!row.isReadable)
                return localizedText("macOS denied reading this item. The size is unavailable, not zero.");
            return QString::fromStdString(row.url);
        case RowRole:
            return QVariant::fromValue(static_cast<const void*>(&row));
        default:
            return {};
    }
}

// The delegate
// ---------------------------------------------------------------------------------------------------

QRect AnalyzeRowDelegate::trashButtonRect(const QRect& rowRect, const QWidget* widget) {
    const QFontMetrics metrics(widget ? widget->font() : QFont());
    const int width = metrics.horizontalAdvance(trashLabel()) + 18 + 22;
    const int height = 34;
    const bool rtl = widget && widget->layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? rowRect.left() + 8 : rowRect.right() - 8 - width;
    return {x, rowRect.center().y() - height / 2, width, height};
}

QSize AnalyzeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const AnalyzeRowsModel*>(index.model());
    const int height = model && model->isLargeFiles() ? kLargeFileRowHeight : kRowHeight;
    return {option.rect.width(), height};
}

void AnalyzeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* model = qobject_cast<const AnalyzeRowsModel*>(index.model());
    const auto* pointer =
        static_cast<const AnalyzeRow*>(index.data(AnalyzeRowsModel::RowRole).value<const void*>());
    if (!model || !pointer) return;
    const AnalyzeRow& row = *pointer;
    // The window's appearance: the list itself is see-through, so its own palette says nothing.
    const QWidget* widget = option.widget ? option.widget->window() : nullptr;
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect box = option.rect.adjusted(4, 2, -4, -2);
    if (selected || hovered) {
        QColor tint = Palette::accent(widget);
        tint.setAlphaF(selected ? 0.22 : 0.12);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(box), 8, 8);
        painter->fillPath(shape, tint);
    }

    // Lays items out from the leading edge (`lead`) and the trailing edge (`trail`) inwards.
    const QRect content = box.adjusted(8, 0, -8, 0);
    int lead = rtl ? content.right() : content.left();
    int trail = rtl ? content.left() : content.right();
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

    // Trailing: trash button, chevron, size, bar.
    const QRect trash = trashButtonRect(option.rect, widget);
    takeTrailing(trash.width() - 8);
    {
        QColor capsule = Palette::danger(widget);
        capsule.setAlphaF(hovered ? 0.14 : 0.07);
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
        const QRect textRect = rtl ? trash.adjusted(9, 0, -9 - 18, 0) : trash.adjusted(9 + 18, 0, -9, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignHCenter, trashLabel());
    }
    if (!model->isLargeFiles()) {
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
    const int sizeWidth = std::max(kSizeColumn, QFontMetrics(digits).horizontalAdvance(size));
    const QRect sizeRect = takeTrailing(sizeWidth);
    painter->setPen(secondary);
    painter->drawText(sizeRect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), size);
    const QRect barBox = takeTrailing(kBarWidth);
    SizeBar::paint(*painter, QRectF(barBox.x(), barBox.center().y() - 2.5, kBarWidth, 5),
                   model->fraction(row), widget);

    // Leading text: the name (and the path), then "no access".
    const int textLeft = rtl ? trail + 8 : lead;
    const int textRight = rtl ? lead : trail - 8;
    QRect text(std::min(textLeft, textRight), content.top(), std::abs(textRight - textLeft),
               content.height());
    const Qt::Alignment leading = rtl ? Qt::AlignRight : Qt::AlignLeft;
    if (!row.isReadable) {
        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        caption.setWeight(QFont::Medium);
        const QString label = localizedText("no access");
        const int width = QFontMetrics(caption).horizontalAdvance(label) + 22;
        const QString name =
            QFontMetrics(option.font).elidedText(nameOf(row), Qt::ElideMiddle, text.width() - width - 10);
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
    painter->restore();
}

// The view
// ----------------------------------------------------------------------------------------------------------

AnalyzeRowsView::AnalyzeRowsView(AnalyzeRowsModel* model, Actions actions, QWidget* parent)
    : QListView(parent), rowsModel_(model), actions_(std::move(actions)) {
    setModel(model);
    setItemDelegate(new AnalyzeRowDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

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
    for (std::size_t i = 0; !ids.empty() && i <= rows.size(); ++i) {
        const bool selected = i < rows.size() && ids.contains(rows[i].id);
        if (selected && !runStart) runStart = static_cast<int>(i);
        if (selected || !runStart) continue;
        selection.select(rowsModel_->index(*runStart), rowsModel_->index(static_cast<int>(i) - 1));
        runStart.reset();
    }
    applyingSelection_ = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void AnalyzeRowsView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (applyingSelection_ || !actions_.selectionChanged) return;
    std::unordered_set<Uuid> ids;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        ids.insert(rowsModel_->rows()[static_cast<std::size_t>(index.row())].id);
    actions_.selectionChanged(std::move(ids));
}

void AnalyzeRowsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton &&
        AnalyzeRowDelegate::trashButtonRect(visualRect(index), this).contains(event->position().toPoint())) {
        if (!rowsModel_->isExecuting() && actions_.trash)
            actions_.trash(rowsModel_->rows()[static_cast<std::size_t>(index.row())]);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void AnalyzeRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    const std::optional<AnalyzeRow> row = rowAt(event->position().toPoint());
    if (row && !rowsModel_->isLargeFiles() && opens(*row) && actions_.open) {
        actions_.open(*row);
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

QList<QAction*> AnalyzeRowsView::contextActions(const AnalyzeRow& row, QObject* parent) {
    QList<QAction*> list;
    if (!rowsModel_->isLargeFiles() && opens(row)) {
        auto* open = new QAction(localizedText("Open"), parent);
        connect(open, &QAction::triggered, this, [this, row] {
            if (actions_.open) actions_.open(row);
        });
        list << open;
    }
    auto* reveal = new QAction(localizedText("Reveal in Finder"), parent);
    connect(reveal, &QAction::triggered, this, [this, row] {
        if (actions_.reveal) actions_.reveal(row);
    });
    auto* trash = new QAction(localizedText("Move to Trash"), parent);
    trash->setEnabled(!rowsModel_->isExecuting());
    connect(trash, &QAction::triggered, this, [this, row] {
        if (actions_.trash) actions_.trash(row);
    });
    list << reveal << trash;
    return list;
}

void AnalyzeRowsView::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<AnalyzeRow> row = rowAt(event->pos());
    if (!row) return;
    QMenu menu(this);
    menu.addActions(contextActions(*row, &menu));
    menu.exec(event->globalPos());
}

}  // namespace novra
