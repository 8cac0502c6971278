/*
 * Feeds a list view with installed applications and paints a card for each row. The model holds
 * two independent pieces of state, the applications and the running bundle identifiers, and joins
 * them when a row is asked for, so either can be set first. The delegate keeps no state of its
 * own: it reads the name, icon, version, identifier and path through the model's roles. Values
 * leave the model unshortened; eliding, mirroring for right-to-left layouts and wrapping in
 * direction marks happen while painting.
 */
#include "app/features/apps/application_rows.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/ui/design/application_icons.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// Fixed whatever the font size, and shared with the insets in paintApplication: 76 less 15 above
// and 15 below leaves 46 points for the content, so the icon has 4 points free over and under it.
// Change the two together.
constexpr int kAppRowHeight = 76;  // a 38-point icon on a card padded by 12, rows 3 apart
constexpr int kAppIconSize = 38;

// Paths and identifiers read left to right, also in a right-to-left layout: an embedding keeps the
// leading "/" where it belongs. Their own direction controls are shown, never obeyed.
QString embeddedLeftToRight(const QString& text) {
    // U+202A opens the embedding and U+202C closes it. The text's own controls must be made inert
    // first, else a U+202C inside a path would end the embedding early.
    return QChar(0x202A) + QString::fromStdString(withInertDirectionControls(text.toStdString())) +
           QChar(0x202C);
}

// A name from outside (an entry's Name, an AppImage's file name) as shown: its direction controls inert.
QString shownName(const std::string& name) {
    return QString::fromStdString(withInertDirectionControls(name));
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.72 ends at 0.36.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

void ApplicationListModel::setApplications(std::vector<InstalledApplication> applications) {
    // A reset makes views drop their selection and current row, so an equal list returns before
    // one begins.
    if (applications == applications_) return;
    beginResetModel();
    applications_ = std::move(applications);
    endResetModel();
}

void ApplicationListModel::setRunning(std::vector<std::string> bundleIDs) {
    if (bundleIDs == running_) return;
    // Kept even while the list is empty, so applications set later are matched against it. The
    // signal is skipped then because there is no first or last row to name.
    running_ = std::move(bundleIDs);
    if (!applications_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::AccessibleTextRole, AppsRowRole::running});
}

bool ApplicationListModel::isRunning(const InstalledApplication& application) const {
    // An application with a missing or empty identifier counts as not running, even if the running
    // list holds an empty string. The optional is tested before it is dereferenced.
    return application.bundleID && !application.bundleID->empty() &&
           std::find(running_.begin(), running_.end(), *application.bundleID) != running_.end();
}

int ApplicationListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(applications_.size());
}

QVariant ApplicationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const InstalledApplication& application = applications_[static_cast<std::size_t>(index.row())];
    const QString name = shownName(application.name);
    switch (role) {
        case Qt::DisplayRole:
            return name;
        case Qt::AccessibleTextRole: {
            // Read with its version, as the row shows it, so two builds of one name can be told apart,
            // and whether it runs (a running app cannot be moved to the Trash).
            std::string read = withInertDirectionControls(application.name);
            // Each part wraps the text read so far as the first argument of the next pattern. With
            // untranslated patterns, "Files" at version 2.1 while running reads "Files, Version
            // 2.1, Running"; without a version it reads "Files, Running".
            if (application.version && !application.version->empty())
                read = localized("%@, %@", {read, localized("Version %@", {*application.version})});
            if (isRunning(application)) read = localized("%@, %@", {read, localized("Running")});
            return QString::fromStdString(read);
        }
        case Qt::AccessibleDescriptionRole:
            if (identifiersExposed()) return QStringLiteral("apps.row.") + name;
            return QString::fromStdString(application.bundleID.value_or(""));
        case Qt::DecorationRole:
            return desktopApplicationIcon(application.icon);
        case Qt::ToolTipRole:
        case AppsRowRole::path:
            return QString::fromStdString(application.url);
        case AppsRowRole::bundleID:
            return QString::fromStdString(application.bundleID.value_or(""));
        case AppsRowRole::version:
            return QString::fromStdString(application.version.value_or(""));
        case AppsRowRole::running:
            return isRunning(application);
        default:
            return {};
    }
}

QSize AppsRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kAppRowHeight);
}

void AppsRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // Must stay a named variable created before save(): it then lives until the function ends and
    // is destroyed after restore(), so the opacity it sets up still holds when paintApplication
    // multiplies it.
    const RowMotion::Drawing drawing(painter, option, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintApplication(*painter, option, index);
    painter->restore();
}

void AppsRowDelegate::paintApplication(QPainter& painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    // Hover needs an enabled row but focus does not, so a disabled row that has focus still gets
    // the accent edge, dimmed.
    const bool hovered = enabled && option.state.testFlag(QStyle::State_MouseOver);
    const bool current = option.state.testFlag(QStyle::State_HasFocus);
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    // Dimmed while disabled, within the opacity the row is drawn at (less while it arrives).
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : 0.55));

    // The row's card: the glass fill, a hairline, and the accent edge while hovered or focused.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 3.5, -0.5, -3.5);
    painter.setPen(QPen(hovered || current ? Palette::accent(widget) : Palette::hairline(widget), 1));
    painter.setBrush(withOpacity(Palette::surface(widget), 0.72));
    painter.drawRoundedRect(card, 14, 14);

    // The content area inside the card. Icon and trailing column are placed in it with
    // alignedRect, which swaps left and right in a right-to-left layout, so AlignLeft here means
    // the leading side.
    const QRect inner = option.rect.adjusted(12, 3 + 12, -12, -(3 + 12));
    const QRect iconRect = QStyle::alignedRect(option.direction, Qt::AlignLeft | Qt::AlignVCenter,
                                               QSize(kAppIconSize, kAppIconSize), inner);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(iconRect), 0.22 * kAppIconSize, 0.22 * kAppIconSize);
    // The rounded clip applies to the icon alone; without this save and restore it would also cut
    // away the texts drawn afterwards.
    painter.save();
    painter.setClipPath(clip);
    index.data(Qt::DecorationRole).value<QIcon>().paint(&painter, iconRect);
    painter.restore();

    // The trailing column: the version over "See Preview".
    const QFont small = textStyleFont(TextStyle::caption);
    const QFont tiny = textStyleFont(TextStyle::caption2, QFont::Medium);
    const QString version = index.data(AppsRowRole::version).toString();
    const QString see = localizedText("See Preview");
    // The wider of the two lines sets the column, and neither is elided: a long version takes its
    // room from the name, identifier and path. An empty version measures 0, leaving the width of
    // "See Preview".
    const int trailingWidth =
        std::max(QFontMetrics(small).horizontalAdvance(version), QFontMetrics(tiny).horizontalAdvance(see));
    const QRect trailing = QStyle::alignedRect(option.direction, Qt::AlignRight | Qt::AlignVCenter,
                                               QSize(trailingWidth, inner.height()), inner);
    painter.setPen(Palette::secondaryText(widget));
    if (!version.isEmpty()) {
        painter.setFont(small);
        painter.drawText(trailing.adjusted(0, 0, 0, -inner.height() / 2),
                         (rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom, version);
    }
    painter.setFont(tiny);
    painter.drawText(trailing.adjusted(0, inner.height() / 2 + 2, 0, 0),
                     (rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop, see);

    // The texts between icon and trailing column: name, identifier, path.
    const int textStart = kAppIconSize + 14;
    const int textEnd = trailingWidth + 12;
    // With an inner width of 400 and a trailing width of 80, the texts start 52 points in and end
    // 92 before the far edge, 256 wide. Right to left, the two margins change sides.
    QRect texts =
        inner.adjusted(rightToLeft ? textEnd : textStart, 0, rightToLeft ? -textStart : -textEnd, 0);
    const QFont nameFont = textStyleFont(TextStyle::body, QFont::DemiBold);
    const QFont idFont = textStyleFont(TextStyle::caption);
    const QFont pathFont = textStyleFont(TextStyle::caption2);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int idHeight = QFontMetrics(idFont).height();
    const int pathHeight = QFontMetrics(pathFont).height();
    // Centres the three lines, then lifts them by 4. Heights of 17, 14 and 13 give (46 - 44) / 2 -
    // 4, so the block starts 3 points above the content area. Taller fonts stop at 4 above and
    // grow downwards.
    int y = texts.top() + std::max(0, (texts.height() - nameHeight - idHeight - pathHeight) / 2) - 4;
    const Qt::Alignment lead = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.setFont(nameFont);
    painter.setPen(primaryTextColor(widget));
    // The name keeps its own direction and turns nothing around it.
    painter.drawText(QRect(texts.left(), y, texts.width(), nameHeight), lead,
                     QString::fromStdString(isolatedFigure(
                         QFontMetrics(nameFont)
                             .elidedText(index.data().toString(), Qt::ElideRight, texts.width())
                             .toStdString())));
    y += nameHeight + 1;
    painter.setPen(Palette::secondaryText(widget));
    painter.setFont(idFont);
    // Elided before it is wrapped, as the name is, so the ellipsis cannot swallow the closing
    // direction mark. Cutting in the middle keeps both the start and the end of an identifier or
    // path readable.
    painter.drawText(QRect(texts.left(), y, texts.width(), idHeight), lead,
                     embeddedLeftToRight(QFontMetrics(idFont).elidedText(
                         index.data(AppsRowRole::bundleID).toString(), Qt::ElideMiddle, texts.width())));
    y += idHeight + 1;
    painter.setFont(pathFont);
    painter.drawText(QRect(texts.left(), y, texts.width(), pathHeight), lead,
                     embeddedLeftToRight(QFontMetrics(pathFont).elidedText(
                         index.data(AppsRowRole::path).toString(), Qt::ElideMiddle, texts.width())));
}

}  // namespace novra
