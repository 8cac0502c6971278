/*
 * Builds the widgets of a permissions page and updates them without losing the keyboard focus. A
 * row's constructor makes its labels and buttons once; later updates swap only the coloured pill
 * and refill, retint, show or hide the rest. Both rows send those updates through keepingFocus,
 * which notes where the focus is, runs the change and then leaves the focus on something still
 * shown. A pill's text, symbol and tint are fixed when it is made, so a new status means a new
 * pill. Clicks go straight to the callbacks given at construction.
 */
#include "app/settings/permission_cards.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "app/settings/model/permission_presentation.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/promise_row.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

// The card has no parent yet, so the caller must put it in a layout.
GlassCard* permissionCardSurface(qreal padding) { return new GlassCard(12, padding); }

// ----- CapsulePill

CapsulePill::CapsulePill(const QString& text, const QString& symbol, Tint tint, Look look, QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol), tint_(tint), look_(look) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QFont CapsulePill::pillFont() const {
    return textStyleFont(look_.caption2 ? TextStyle::caption2 : TextStyle::caption, QFont::DemiBold);
}

int CapsulePill::symbolSize() const {
    return symbol_.isEmpty() ? 0 : qRound(QFontMetricsF(pillFont()).ascent());
}

// With the default look, a symbol of 12 and a text 40 wide give 12 + 4 + 40 + 20 + 1 = 77. toSize
// rounds to the nearest whole number, and the added 1 keeps that from cutting into the text. The
// gap of 4 must match the one in paintEvent.
QSize CapsulePill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    const qreal symbolPart = symbol_.isEmpty() ? 0 : symbolSize() + 4;
    const qreal width = symbolPart + metrics.horizontalAdvance(text_) + 2 * look_.horizontalPadding;
    return QSizeF(width + 1, metrics.height() + 2 * look_.verticalPadding).toSize();
}

void CapsulePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QColor colour = tint_.resolve(this);
    QColor fill = colour;
    fill.setAlphaF(static_cast<float>(look_.fillOpacity));
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, fill);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The distance used up from the leading edge, which is the right one in a right-to-left
    // layout. With the default look and a symbol of 12 it goes from 10 to 10 + 12 + 4 = 26, where
    // the text box begins.
    qreal start = look_.horizontalPadding;
    if (!symbol_.isEmpty()) {
        const int size = symbolSize();
        const qreal x = rtl ? box.right() - start - size : box.left() + start;
        painter.drawPixmap(QPointF(x, box.center().y() - size / 2.0),
                           symbolPixmap(symbol_, size, colour, devicePixelRatioF()));
        start += size + 4;
    }
    painter.setFont(pillFont());
    painter.setPen(colour);
    const QRectF textBox = rtl ? box.adjusted(look_.horizontalPadding, 0, -start, 0)
                               : box.adjusted(start, 0, -look_.horizontalPadding, 0);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignHCenter, text_);
}

// ----- StatusBadge

QString StatusBadge::symbolFor(PermissionStatus status) {
    // There is no default case, so a compiler can warn when a new status is missing here. A value
    // outside the four gets an empty name, and CapsulePill then leaves the symbol out.
    switch (status) {
        case PermissionStatus::granted:
            return QStringLiteral("checkmark.circle.fill");
        case PermissionStatus::denied:
            return QStringLiteral("xmark.octagon.fill");
        case PermissionStatus::indeterminate:
            return QStringLiteral("questionmark.circle.fill");
        case PermissionStatus::notApplicable:
            return QStringLiteral("minus.circle.fill");
    }
    return {};
}

PaletteColor StatusBadge::colorFor(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::granted:
            return PaletteColor::success;
        case PermissionStatus::denied:
            return PaletteColor::danger;
        case PermissionStatus::indeterminate:
            return PaletteColor::warning;
        case PermissionStatus::notApplicable:
            return PaletteColor::neutral;
    }
    return PaletteColor::neutral;
}

StatusBadge::StatusBadge(PermissionStatus status, QWidget* parent)
    : CapsulePill(QString::fromStdString(localizedTitle(status)), symbolFor(status), colorFor(status), {},
                  parent),
      status_(status) {
    setAccessibleName(localizedFilled("Status: %@", QString::fromStdString(localizedTitle(status))));
}

// ----- PermissionRow

namespace {

// "Why", "Unlocks", "If Denied": a symbol, and under an upper-case label the body.
QWidget* permissionInformationLine(const char* label, const char* symbol, const QString& body,
                                   bool emphasised, TextLabel** bodyOut) {
    // The line has no parent until the caller adds it to a layout. bodyOut, when not null,
    // receives the body label so that the caller can retint it later.
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new SymbolLabel(symbol, 14);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    const QString title = localizedText(label);
    auto* heading = new TextLabel(
        title.toUpper(),
        {.style = TextStyle::caption2, .weight = QFont::DemiBold, .tone = TextTone::secondary, .wrap = true});
    auto* text =
        new TextLabel(body, {.style = TextStyle::callout,
                             .tint = emphasised ? std::optional<Tint>(PaletteColor::danger) : std::nullopt,
                             .wrap = true});
    texts->addWidget(heading);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    line->setAccessibleName(title + ": " + body);
    if (bodyOut) *bodyOut = text;
    return line;
}

}  // namespace

// Builds the card from top to bottom, then lets apply set what depends on the status. The badge,
// the degradation label and both buttons must exist before apply runs, since it uses them without
// a null check.
PermissionRow::PermissionRow(const ResolvedPermission& permission, std::function<void()> onOpenSettings,
                             std::function<void()> onRequest, QWidget* parent)
    : FocusKeepingCard(parent), permission_(permission) {
    const QString raw = QString::fromUtf8(rawValue(permission.id()));
    setObjectName("permissions.card." + raw);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    surface_ = permissionCardSurface(16);
    outer->addWidget(surface_);
    QVBoxLayout* stack = surface_->contentLayout();
    stack->setSpacing(10);

    const QString title = QString::fromStdString(permission.item.title);
    titleRow_ = new QHBoxLayout;
    titleRow_->addWidget(
        new TextLabel(title, {.style = TextStyle::headline, .weight = QFont::DemiBold, .wrap = true}), 1);
    // The badge sits in a holder of its own, so a new status cross-fades in its place.
    badgeHolder_ = new QWidget;
    auto* badgeLayout = new QHBoxLayout(badgeHolder_);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badge_ = new StatusBadge(permission.status);
    badgeLayout->addWidget(badge_);
    titleRow_->addWidget(badgeHolder_, 0, Qt::AlignTop);
    stack->addLayout(titleRow_);

    stack->addWidget(permissionInformationLine(
        "Why", "questionmark.circle", QString::fromStdString(permission.item.justification), false, nullptr));
    stack->addWidget(permissionInformationLine(
        "Unlocks", "lock.open", QString::fromStdString(permission.item.unlockedFeature), false, nullptr));
    stack->addWidget(permissionInformationLine("If Denied", "arrow.down.right.circle",
                                               QString::fromStdString(permission.item.degradation),
                                               permission.status == PermissionStatus::denied, &degradation_));

    // Both buttons are made once and shown by status, so a recheck never takes the focus away.
    actions_ = new QWidget;
    actions_->setObjectName("permissions.action." + raw);
    auto* buttons = new QHBoxLayout(actions_);
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(8);
    continue_ = new GradientButtonStyle(localizedText("Continue"));
    continue_->setObjectName("permissions.action." + raw + ".continue");
    continue_->setAccessibleDescription(localizedText("Asks macOS for this permission now."));
    connect(continue_, &QPushButton::clicked, this, [onRequest] { onRequest(); });
    buttons->addWidget(continue_);
    openSettings_ = borderedButton(localizedText("Open System Settings"),
                                   "permissions.action." + raw + ".settings", "gearshape");
    openSettings_->setAccessibleDescription(
        localizedText("Opens the Privacy & Security pane so you can decide."));
    connect(openSettings_, &QPushButton::clicked, this, [onOpenSettings] { onOpenSettings(); });
    buttons->addWidget(openSettings_);
    buttons->addStretch();
    stack->addWidget(actions_);
    apply();
}

// isVisibleTo(this) tells whether the button would show if the card did, so the answer also holds
// while the page itself is hidden.
QPushButton* PermissionRow::continueButton() const {
    return actions_->isVisibleTo(this) && continue_->isVisibleTo(this) ? continue_ : nullptr;
}

// This button is never hidden by itself, so the holder's visibility alone decides.
QPushButton* PermissionRow::openSettingsButton() const {
    return actions_->isVisibleTo(this) ? openSettings_ : nullptr;
}

// An equal permission returns early, so a recheck that finds nothing new touches no widget. A new
// status is applied through crossFade, other differences directly. No fallback control is named:
// when the focused Continue goes away, keepingFocus gives the focus to the card.
void PermissionRow::setPermission(const ResolvedPermission& permission) {
    if (permission == permission_) return;
    const bool statusChanged = permission.status != permission_.status;
    const auto change = [this, &permission] {
        keepingFocus(
            [this, &permission] {
                permission_ = permission;
                apply();
            },
            nullptr);
    };
    if (statusChanged) {
        crossFade(badgeHolder_, change, Spring::listChange());
    } else {
        change();
    }
}

// Brings the parts that depend on the status in line with permission_, which must be set first.
// The badge is rebuilt only when its own status differs, so the constructor's call keeps the badge
// it has just made.
void PermissionRow::apply() {
    if (badge_->status() != permission_.status) {
        auto* badge = new StatusBadge(permission_.status);
        // replaceWidget puts the new badge in the old one's place but does not delete the old one,
        // so that is done here before badge_ moves on.
        badgeHolder_->layout()->replaceWidget(badge_, badge);
        delete badge_;
        badge_ = badge;
    }
    degradation_->setTint(permission_.status == PermissionStatus::denied
                              ? std::optional<Tint>(PaletteColor::danger)
                              : std::nullopt);
    const PermissionActionRow actions = permissionActionRow(permission_);
    // Continue can be hidden while Open System Settings still shows; hiding the holder takes both
    // away.
    continue_->setVisible(actions.offersContinue);
    actions_->setVisible(actions.shown);
    setAccessibleName(localizedText("%@, %@", {permission_.item.title, localizedTitle(permission_.status)}));
}

// ----- GrantedFolderRow

GrantedFolderRow::GrantedFolderRow(const Content& content, std::function<void()> onGrant,
                                   std::function<void()> onRevoke, QWidget* parent)
    : FocusKeepingCard(parent) {
    // Builds the fixed parts and leaves the rest to setContent. The pill made here is an empty
    // placeholder that setContent replaces before the constructor returns.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    surface_ = permissionCardSurface(14);
    outer->addWidget(surface_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    surface_->contentLayout()->addLayout(row);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    titleRow_ = new QHBoxLayout;
    titleRow_->setSpacing(8);
    titleRow_->addWidget(
        new TextLabel(content.title, {.style = TextStyle::callout, .weight = QFont::DemiBold}));
    pill_ = new CapsulePill({}, {}, PaletteColor::warning, {});
    titleRow_->addWidget(pill_);
    titleRow_->addStretch();
    texts->addLayout(titleRow_);
    path_ = new MiddleElidedLabel({}, {.style = TextStyle::caption, .tone = TextTone::secondary});
    texts->addWidget(path_);
    warning_ = wrongFolderWarning(TextStyle::caption);
    texts->addWidget(warning_);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    // Both buttons are made once: the one shown follows the grant, and takes over the focus.
    revoke_ = borderedButton(localizedText("Revoke"));
    connect(revoke_, &QPushButton::clicked, this, [onRevoke] { onRevoke(); });
    grant_ = new GradientButtonStyle(localizedText("Continue"));
    connect(grant_, &QPushButton::clicked, this, [onGrant] { onGrant(); });
    revoke_->setAccessibleName(localizedFilled("Revoke %@", content.title));
    row->addWidget(revoke_, 0, Qt::AlignVCenter);
    row->addWidget(grant_, 0, Qt::AlignVCenter);
    content_.title = content.title;
    content_.statusText = QStringLiteral("-");  // differs from every real status, so the pill is made
    setContent(content);
}

// The title must stay the one given to the constructor, because its label and the accessible name
// of Revoke are set only there.
void GrantedFolderRow::setContent(const Content& content) {
    keepingFocus(
        [this, &content] {
            // Compared before content_ is overwritten; afterwards both sides would be equal and
            // the pill would never change.
            const bool pillChanged =
                content.statusText != content_.statusText || content.isGranted != content_.isGranted;
            content_ = content;
            if (pillChanged) {
                auto* pill = new CapsulePill(
                    content.statusText, {}, content.isGranted ? PaletteColor::success : PaletteColor::warning,
                    {.fillOpacity = 0.16, .horizontalPadding = 7, .verticalPadding = 2, .caption2 = true});
                titleRow_->replaceWidget(pill_, pill);
                delete pill_;
                pill_ = pill;
            }
            path_->setWholeText(content.path.value_or(QString()));
            path_->setVisible(content.path.has_value());
            warning_->setVisible(content.showsWarning);
            // Exactly one of the two buttons shows. When a grant ends, Revoke hides and Continue
            // appears, and if Revoke had the focus, keepingFocus passes it to Continue.
            revoke_->setVisible(content.isGranted);
            grant_->setVisible(!content.isGranted);
            QStringList spoken{content.title, content.statusText};
            if (content.path) spoken << *content.path;
            setAccessibleName(spoken.join(", "));
        },
        content.isGranted ? revoke_ : grant_);
}

// ----- FocusKeepingCard

FocusKeepingCard::FocusKeepingCard(QWidget* parent) : QWidget(parent) {
    // Not a stop of its own on the way through with Tab; it only holds the focus its control gave up.
    setFocusPolicy(Qt::ClickFocus);
}

// Looks up the focus before the change, because Qt moves it on by itself when the focused widget
// is hidden or deleted. A focus outside the card, or none at all, is left alone.
void FocusKeepingCard::keepingFocus(const std::function<void()>& change, QWidget* fallback) {
    QWidget* focused = QApplication::focusWidget();
    const bool inside = focused && (focused == this || isAncestorOf(focused));
    // The change may delete the focused widget; the QPointer then turns null, where a plain
    // pointer would dangle.
    const QPointer<QWidget> before(focused);
    change();
    if (!inside) return;
    // The widget still shows, but may have lost the focus on the way, for instance by being hidden
    // and shown again. The card itself is left out of this branch, so a fallback that now shows
    // takes the focus over from it.
    if (before && before != this && before->isVisibleTo(this)) {
        if (!before->hasFocus()) before->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (fallback && fallback->isVisibleTo(this)) {
        fallback->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

// surface_ stays null until a derived constructor has made it, hence the check.
void FocusKeepingCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (surface_) surface_->setEdgeTint(Tint(palette().color(QPalette::Highlight)), 1.0);
}

void FocusKeepingCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (surface_) surface_->setEdgeTint(std::nullopt);
}

}  // namespace novra
