/*
 * Builds a centred card once in the HeroState constructor and afterwards fits it to the height it
 * is given. The card's column stacks the badge, the two texts and the actions, and the badge
 * paints itself from the icon and tint it stores. resizeEvent switches the badge and the vertical
 * margins together, so it can work back from either state to the full height and decide again.
 */
#include "app/ui/design/hero_state.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/ui/design/design_style.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"

namespace novra {

namespace {
constexpr int kHeroStateMargin = 24;
}  // namespace

HeroIconBadge::HeroIconBadge(const QString& icon, Tint tint, bool useGradient, QWidget* parent)
    : QWidget(parent), icon_(icon), tint_(tint), useGradient_(useGradient) {
    // The fixed size also keeps height() at 88 while the badge is hidden, which
    // HeroState::resizeEvent adds back.
    setFixedSize(88, 88);
}

// Resolved against this widget on each call and not stored, so a repaint picks up the colours of
// the moment. With the gradient on, the tint is not used.
QColor HeroIconBadge::circleColor() const {
    return useGradient_ ? Palette::accent(this) : tint_.resolve(this);
}

void HeroIconBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor circle = circleColor();
    circle.setAlphaF(0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(rect()));

    constexpr int kSymbol = 34;
    const qreal dpr = devicePixelRatioF();
    // Centres the symbol: (88 - 34) / 2 leaves 27 points on each side.
    const QRectF target((width() - kSymbol) / 2.0, (height() - kSymbol) / 2.0, kSymbol, kSymbol);
    if (!useGradient_) {
        painter.drawPixmap(target.topLeft(), symbolPixmap(icon_, kSymbol, tint_.resolve(this), dpr));
        return;
    }
    // Black is only a filler. SourceIn keeps the symbol's alpha and replaces its colour with the
    // gradient, so the shape stays and the black goes.
    QPixmap symbol = symbolPixmap(icon_, kSymbol, Qt::black, dpr);
    {
        // The inner scope ends this painter before the pixmap is drawn on the widget.
        QPainter fill(&symbol);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        fill.fillRect(QRectF(0, 0, kSymbol, kSymbol),
                      Palette::brandGradient(QRectF(0, 0, kSymbol, kSymbol), layoutDirection()));
    }
    painter.drawPixmap(target.topLeft(), symbol);
}

HeroState::HeroState(const QString& icon, Tint tint, bool useGradient, const QString& title,
                     const QString& message, QWidget* parent)
    : QWidget(parent),
      badge_(new HeroIconBadge(icon, tint, useGradient)),
      title_(new QLabel(title)),
      message_(new TextLabel(message, {.tone = TextTone::secondary})),
      actions_(new QVBoxLayout),
      card_(new GlassCard(20, 32)) {
    title_->setFont(textStyleFont(TextStyle::title2, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    message_->setFont(textStyleFont(TextStyle::callout));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(title_);
    texts->addWidget(message_);
    actions_->setSpacing(10);
    actions_->setContentsMargins(0, 2, 0, 0);
    actions_->setAlignment(Qt::AlignHCenter);

    QVBoxLayout* column = card_->contentLayout();
    column->setSpacing(16);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addLayout(texts);
    column->addLayout(actions_);
    // The column is at most 420 points wide; the card adds its padding around it.
    card_->setMaximumWidth(420 + 2 * 32);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Stretches rather than alignment, so the card takes the width it is offered (up to its maximum)
    // and its wrapped texts get the height that width needs.
    auto* row = new QHBoxLayout;
    // On a state 800 points wide, 752 remain inside the margins; the card stops at its maximum of
    // 484 and each stretch takes 134.
    row->addStretch(1);
    row->addWidget(card_, 100);
    row->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kHeroStateMargin, kHeroStateMargin, kHeroStateMargin, kHeroStateMargin);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

// Puts the action below the earlier ones. The layout reparents the widget, so the caller no longer
// owns it.
void HeroState::addAction(QWidget* action) { actions_->addWidget(action, 0, Qt::AlignHCenter); }

void HeroState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QLayout* outer = layout();
    // The height the state needs at this width with its symbol and its full margins.
    int needed =
        outer->hasHeightForWidth() ? outer->totalHeightForWidth(width()) : outer->totalMinimumSize().height();
    // A hidden badge drops out of the layout's sum, so its 88 points and the spacing of 16 are put
    // back. With the small margins in use, the next line adds 2 * (24 - 8) = 32 more. Both states
    // thus compare the same height, and the badge does not flicker between them at one size.
    if (badge_->isHidden()) needed += badge_->height() + card_->contentLayout()->spacing();
    needed += 2 * (kHeroStateMargin - outer->contentsMargins().top());
    const bool fits = needed <= height();
    // Goes on only when the badge has to change: hidden although it fits, or shown although it
    // does not.
    if (badge_->isHidden() != fits) return;
    badge_->setVisible(fits);
    const int vertical = fits ? kHeroStateMargin : kHeroStateMargin / 3;
    outer->setContentsMargins(kHeroStateMargin, vertical, kHeroStateMargin, vertical);
}

}  // namespace novra
