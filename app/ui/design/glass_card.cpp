/*
 * Paints rounded glass cards, and the panels, dividers and list backgrounds that go with them. A
 * card's paint event asks the virtual cardRect where to draw, describes its present look, and
 * renders the glass into a pixmap when that look differs from the stored one; otherwise the stored
 * picture is copied. The interactive card reuses this path, changing the rectangle with its hover
 * progress and drawing its border on top. The free functions either wrap a widget in a card or
 * paint the same glass straight into a caller's painter.
 */
#include "app/ui/design/glass_card.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>
#include <cmath>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/spring.h"

namespace novra {

GlassCard::GlassCard(qreal radius, qreal padding, QWidget* parent)
    : QFrame(parent), radius_(radius), padding_(padding), layout_(new QVBoxLayout(this)) {
    const int margin = qRound(padding);
    layout_->setContentsMargins(margin, margin, margin, margin);
    layout_->setSpacing(10);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The half-unit inset keeps a pen of width 1, which is centred on the outline, inside the widget:
// a 100 by 60 widget gives a 99 by 59 rectangle starting at 0.5.
QRectF GlassCard::cardRect() const { return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

void GlassCard::setEdgeTint(std::optional<Tint> tint, qreal opacity) {
    edgeTint_ = tint;
    edgeOpacity_ = opacity;
    // No need to drop the cached picture: tint and opacity are part of the look compared at the
    // next paint, as is the material.
    update();
}

void GlassCard::setMaterial(Material material) {
    material_ = material;
    update();
}

void GlassCard::paintGlass(QPainter& painter, const QRectF& rect) const {
    const Appearance appearance = Palette::appearanceOf(this);
    const bool opaque = reduceTransparency();
    const bool clear = material_ == Material::clear;
    QPainterPath shape;
    shape.addRoundedRect(rect, radius_, radius_);

    if (clear) {
        // Laid over a picture: a faint shade under the glass instead of a shadow, nearly black when opaque.
        painter.fillPath(shape, Palette::shade(opaque ? 0.85 : 0.05));
    } else {
        // A soft shadow a little below the card, so it lifts off the background.
        for (int i = 1; i <= 3; ++i) {
            // The three shapes reach 1.1, 2.2 and 3.3 below the card and overlap, so the shadow is
            // strongest next to the card and thins out downwards.
            QPainterPath shadow;
            shadow.addRoundedRect(rect.translated(0, i * 0.8).adjusted(-i * 0.4, 0, i * 0.4, i * 0.3),
                                  radius_, radius_);
            painter.fillPath(shadow, Palette::glassShadow(appearance));
        }
    }
    // For clear glass drawn opaque the dark shade above is already the fill; the surface colour
    // would cover it.
    if (!(clear && opaque)) {
        painter.fillPath(shape,
                         opaque ? Palette::surface(appearance) : Palette::glassFill(appearance, clear));
    }
    if (!opaque) {
        // The sheen runs from the top edge to 45 % of the height, so on a card 100 high it ends at
        // 45; below that the gradient keeps its last colour.
        QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
        sheen.setColorAt(0, Palette::glassSheen(appearance, clear));
        sheen.setColorAt(0.45, Palette::light(0));
        painter.fillPath(shape, sheen);
    }
    // On clear glass an edge tint replaces the hairline; on regular glass both are drawn. drawPath
    // also fills with the painter's brush, so this relies on a painter that has none set.
    if (!(clear && edgeTint_)) {
        painter.setPen(QPen(Palette::glassEdge(appearance), 1));
        painter.drawPath(shape);
    }
    // The tinted line runs half a unit inside the hairline, with the radius reduced by the same
    // amount so the corners stay parallel.
    if (edgeTint_) {
        QColor edge = edgeTint_->resolve(this);
        edge.setAlphaF(static_cast<float>(edgeOpacity_));
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
    }
}

// Collects the changeable inputs of paintGlass. A new input there must be added here too, or the
// card goes on showing an outdated picture. The radius is left out because it is set in the
// constructor alone.
GlassCard::GlassLook GlassCard::currentLook(const QRectF& rect) const {
    const qreal ratio = devicePixelRatioF();
    GlassLook look{.rect = rect,
                   .pixels = QSize(qCeil(width() * ratio), qCeil(height() * ratio)),
                   .pixelRatio = ratio,
                   .appearance = Palette::appearanceOf(this),
                   .opaque = reduceTransparency(),
                   .material = material_,
                   .edge = {}};
    if (edgeTint_) {
        look.edge = edgeTint_->resolve(this);
        look.edge.setAlphaF(static_cast<float>(edgeOpacity_));
    }
    return look;
}

void GlassCard::paintCachedGlass(QPainter& painter, const QRectF& rect) const {
    GlassLook look = currentLook(rect);
    // A widget without area has no pixels to paint into, and the stored picture is left as it was.
    if (look.pixels.isEmpty()) return;
    // Before the first paint the stored look is empty, which differs from any look, so the picture
    // gets made.
    if (look != glassLook_) {
        glass_ = QPixmap(look.pixels);
        // Set before the painter opens, so that paintGlass can work in widget coordinates at any
        // pixel ratio. The fill that follows is needed because a new pixmap has undefined content.
        glass_.setDevicePixelRatio(look.pixelRatio);
        glass_.fill(Qt::transparent);
        QPainter picture(&glass_);
        picture.setRenderHint(QPainter::Antialiasing);
        paintGlass(picture, rect);
        glassLook_ = std::move(look);
    }
    // The picture covers the whole widget and already holds the offset of `rect`, so it goes to
    // the origin.
    painter.drawPixmap(QPointF(0, 0), glass_);
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCachedGlass(painter, cardRect());
}

InteractiveGlassCard::InteractiveGlassCard(qreal radius, qreal padding, QWidget* parent)
    : GlassCard(radius, padding, parent), animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_Hover);
    // Hover grows the card and fades its border in along the list spring.
    animation_->setDuration(Spring::listChange().durationMs());
    animation_->setEasingCurve(Spring::listChange().easingCurve());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
}

void InteractiveGlassCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    GlassCard::enterEvent(event);
}

void InteractiveGlassCard::leaveEvent(QEvent* event) {
    setHovering(false);
    GlassCard::leaveEvent(event);
}

// Starts from the present progress, so a pointer that leaves at 0.6 fades from 0.6 to 0 without a
// jump. Reduce motion is read anew at each change; with it the target is set at once, after
// stopping any running animation that could overwrite it.
void InteractiveGlassCard::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    grows_ = !reduceMotion();
    animation_->stop();
    const qreal target = hovering ? 1.0 : 0.0;
    if (!grows_) {
        progress_ = target;
        update();
        return;
    }
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

QRectF InteractiveGlassCard::cardRect() const {
    // At rest the card sits inset by the growth it may take, so the hovered card stays inside the widget.
    const QRectF full = GlassCard::cardRect();
    // On a widget 400 wide the full rectangle is 399 and the resting one about 394.2, which is the
    // 1.2 % growth. When the card does not grow, it keeps the resting inset even while hovered.
    const qreal dx = full.width() * 0.006;
    const qreal dy = full.height() * 0.006;
    const qreal rest = 1.0 - (grows_ ? progress_ : 0.0);
    return full.adjusted(dx * rest, dy * rest, -dx * rest, -dy * rest);
}

void InteractiveGlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect = cardRect();
    paintCachedGlass(painter, rect);
    // Drawn over the copied picture rather than into it, so fading the border alone does not call
    // for a new picture.
    if (progress_ > 0) {
        QColor border = Palette::accent(this);
        border.setAlphaF(static_cast<float>(0.45 * progress_));
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius(), radius());
    }
}

GlassCard* glassCard(QWidget* content, qreal radius, qreal padding) {
    // The parent is read before addWidget moves `content` into the card. Null content gives an
    // empty card without a parent, which the caller then owns.
    auto* card = new GlassCard(radius, padding, content ? content->parentWidget() : nullptr);
    if (content) card->contentLayout()->addWidget(content);
    return card;
}

InsetPanel::InsetPanel(QWidget* parent) : QWidget(parent) {}

void InsetPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::surface(this);
    fill.setAlphaF(0.6f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

QWidget* hairlineDivider(qreal opacity) {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QColor color = Palette::hairline(Palette::applicationAppearance());
    // `opacity` multiplies the alpha the hairline colour already has: 0.2 at an opacity of 0.5
    // becomes 0.1.
    color.setAlphaF(color.alphaF() * static_cast<float>(opacity));
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

// `view` must not be null. Both the view and its viewport stop filling their background and the
// base colour turns transparent, as either one would otherwise hide the glass.
GlassCard* glassListBackground(QAbstractItemView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(palette);
    auto* card = glassCard(view, 20, 6);
    card->contentLayout()->setContentsMargins(6, 8, 6, 8);
    return card;
}

// Follows the regular branch of paintGlass without its cache, so a change to the glass belongs in
// both. The painter should come with antialiasing on and no brush, since the last drawPath would
// fill the panel with it; its pen is changed on return.
void paintGlassPanel(QPainter& painter, const QRectF& rect, qreal radius, const QWidget* widget) {
    const Appearance appearance = Palette::appearanceOf(widget);
    const bool opaque = reduceTransparency();
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    for (int i = 1; i <= 3; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(rect.translated(0, i * 0.8).adjusted(-i * 0.4, 0, i * 0.4, i * 0.3), radius,
                              radius);
        painter.fillPath(shadow, Palette::glassShadow(appearance));
    }
    painter.fillPath(shape, opaque ? Palette::surface(appearance) : Palette::glassFill(appearance, false));
    if (!opaque) {
        QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
        sheen.setColorAt(0, Palette::glassSheen(appearance, false));
        sheen.setColorAt(0.45, Palette::light(0));
        painter.fillPath(shape, sheen);
    }
    painter.setPen(QPen(Palette::glassEdge(appearance), 1));
    painter.drawPath(shape);
}

}  // namespace novra
