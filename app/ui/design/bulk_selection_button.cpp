/*
 * Draws a capsule with a selection symbol and, for the scope "all", a title beside it. Measuring
 * and painting share the same font, paddings and title, so a change to one of these must reach
 * both. State and title changes pass through refresh, which updates the text, tool tip, geometry
 * and picture together. The button only shows the state it is given; nothing here changes that
 * state on a click.
 */
#include "app/ui/design/bulk_selection_button.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/return_activation.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

constexpr qreal kSymbolTextGap = 5;
constexpr qreal kVerticalPadding = 6;

// The capsule without a title takes 6 on each side, the one with a title 10.
qreal horizontalPadding(BulkSelectionButton::Scope scope) {
    return scope == BulkSelectionButton::Scope::all ? 10 : 6;
}

// The symbol follows the height of the caption font, so it stays in proportion to the title.
int symbolSize() { return qRound(QFontMetricsF(BulkSelectionButton::font()).height()); }

}  // namespace

BulkSelectionButton::BulkSelectionButton(Scope scope, BulkSelectionState state, QWidget* parent)
    : QAbstractButton(parent), scope_(scope), state_(state) {
    installDesignAccessibility();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    activateOnReturn(this);
    refresh();
}

void BulkSelectionButton::setState(BulkSelectionState state) {
    // Setting the same state again must not make a screen reader speak the value twice.
    if (state == state_) return;
    state_ = state;
    refresh();
    QAccessibleValueChangeEvent event(this, accessibleValue(state));
    QAccessible::updateAccessibility(&event);
}

void BulkSelectionButton::refresh() {
    const QString shown = title();
    setText(shown);
    setToolTip(shown);
    // The size policy is fixed, so the layout goes by the size hint and has to be told that a new
    // title may have changed it.
    updateGeometry();
    update();
}

QString BulkSelectionButton::title() const {
    // The first title alone decides whether custom titles are used, so setTitles needs both: with
    // only the first, the state "all" would have none to show.
    if (!selectTitle_) return title(scope_, state_);
    return localizedText(state_ == BulkSelectionState::all ? deselectTitle_ : selectTitle_);
}

void BulkSelectionButton::setTitles(const char* select, const char* deselect) {
    selectTitle_ = select;
    deselectTitle_ = deselect;
    refresh();
}

QString BulkSelectionButton::title(Scope scope, BulkSelectionState state) {
    // A partial selection counts as not selected here, so the title still offers to select.
    const bool deselect = state == BulkSelectionState::all;
    if (scope == Scope::all) return localizedText(deselect ? "Deselect all" : "Select all");
    return localizedText(deselect ? "Deselect category" : "Select category");
}

QString BulkSelectionButton::symbol(BulkSelectionState state) {
    switch (state) {
        case BulkSelectionState::none:
            return QStringLiteral("square");
        case BulkSelectionState::partial:
            return QStringLiteral("minus.square.fill");
        case BulkSelectionState::all:
            return QStringLiteral("checkmark.square.fill");
    }
    // Reached only by a value outside the three states. The switch has no default, so compilers
    // can warn when a state is added.
    return QStringLiteral("square");
}

QString BulkSelectionButton::accessibleValue(BulkSelectionState state) {
    switch (state) {
        case BulkSelectionState::none:
            return localizedText("None selected");
        case BulkSelectionState::partial:
            return localizedText("Partially selected");
        case BulkSelectionState::all:
            return localizedText("All selected");
    }
    return {};
}

QFont BulkSelectionButton::font() { return textStyleFont(TextStyle::caption, QFont::DemiBold); }

// Measures with the built-in title; a button with its own titles needs the overload that takes the
// text.
QSize BulkSelectionButton::capsuleSize(Scope scope, BulkSelectionState state) {
    return capsuleSize(scope, title(scope, state));
}

QSize BulkSelectionButton::capsuleSize(Scope scope, const QString& title) {
    const QFontMetricsF metrics(font());
    // With a font height of 14 and a title 60 wide, the scope "all" gives 14 + 5 + 60 + 20 = 99 by
    // 14 + 12 = 26, and 100 by 26 after the extra pixel. Without a title it is 14 + 12 = 26 wide,
    // then 27.
    qreal width = symbolSize();
    if (scope == Scope::all) width += kSymbolTextGap + metrics.horizontalAdvance(title);
    width += 2 * horizontalPadding(scope);
    const qreal height = qMax<qreal>(metrics.height(), symbolSize()) + 2 * kVerticalPadding;
    // toSize rounds to the nearest whole number, so 99.4 would become 99 and cut the title; the
    // added pixel makes up for it.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

void BulkSelectionButton::paintCapsule(QPainter& painter, const QRectF& rect, Scope scope,
                                       BulkSelectionState state, const QColor& primary,
                                       const QColor& secondary, const QColor& accent,
                                       Qt::LayoutDirection direction, const QString& title) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = primary;
    // Replaces the alpha of the primary colour instead of scaling it, so the fill is equally faint
    // for any text colour.
    fill.setAlphaF(0.06f);
    QPainterPath capsule;
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, fill);

    const QColor foreground = state == BulkSelectionState::none ? secondary : accent;
    const int size = symbolSize();
    const qreal padding = horizontalPadding(scope);
    const bool rtl = direction == Qt::RightToLeft;
    const qreal symbolX = rtl ? rect.right() - padding - size : rect.left() + padding;
    // Rendered for the device's pixel ratio to stay sharp on dense screens, while the position is
    // worked out in logical pixels.
    const QPixmap pixmap =
        symbolPixmap(symbol(state), size, foreground, painter.device()->devicePixelRatioF());
    painter.drawPixmap(QPointF(symbolX, rect.center().y() - size / 2.0), pixmap);
    if (scope == Scope::all) {
        painter.setFont(font());
        painter.setPen(foreground);
        // In a capsule 100 wide with a symbol of 14, the text starts at 14 + 5 + 10 = 29 and ends
        // at 90. From right to left it spans 10 to 71, with the symbol at 76.
        const qreal textStart = size + kSymbolTextGap + padding;
        const QRectF text =
            rtl ? rect.adjusted(padding, 0, -textStart, 0) : rect.adjusted(textStart, 0, -padding, 0);
        painter.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         title.isEmpty() ? BulkSelectionButton::title(scope, state) : title);
    }
    painter.restore();
}

QSize BulkSelectionButton::sizeHint() const { return capsuleSize(scope_, title()); }

void BulkSelectionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSize size = capsuleSize(scope_, title());
    QRectF rect(QPointF(0, 0), QSizeF(size));
    // A layout may give the widget another size than its hint; the capsule keeps its own size and
    // stays centred.
    rect.moveCenter(QRectF(this->rect()).center());
    // Set before paintCapsule saves the painter, so the dimming covers the capsule and is still in
    // force for the focus ring.
    if (isDown()) painter.setOpacity(0.7);
    paintCapsule(painter, rect, scope_, state_, primaryTextColor(this), secondaryTextColor(this),
                 Palette::accent(this), layoutDirection(), title());
    if (hasFocus()) {
        // paintCapsule restored the painter and with it the earlier render hints, so antialiasing
        // is switched on again.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::accent(this), 1.5));
        // The ring lies one pixel outside the capsule, and its radius grows by the same pixel to
        // keep the curves parallel.
        painter.drawRoundedRect(rect.adjusted(-1, -1, 1, 1), rect.height() / 2 + 1, rect.height() / 2 + 1);
    }
}

}  // namespace novra
