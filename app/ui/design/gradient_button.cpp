/*
 * Push buttons that paint themselves as a capsule with a centred label and optional icon. Pressing
 * and releasing drive one animation whose progress sets the opacity and scale used at the next
 * paint. The label is cut to the present width whenever it is needed, and the tooltip is brought
 * in line on resize and before painting. The destructive variant overrides just the capsule's
 * fill, so the press effect, focus ring, label and click area are shared.
 */
#include "app/ui/design/gradient_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/return_activation.h"

namespace novra {
namespace {

constexpr qreal kHorizontalPadding = 18;
constexpr qreal kVerticalPadding = 9;

// Half the height as radius turns the short sides into semicircles. Painting and hit testing share
// this shape.
QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

GradientButtonStyle::GradientButtonStyle(const QString& text, QWidget* parent)
    : QPushButton(text, parent), animation_(new QVariantAnimation(this)) {
    setFont(textStyleFont(TextStyle::body, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    activateOnReturn(this);
    animation_->setDuration(140);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressProgress_ = value.toReal();
        update();
    });
    connect(this, &QPushButton::pressed, this, [this] { pressedChanged(true); });
    connect(this, &QPushButton::released, this, [this] { pressedChanged(false); });
}

// Continues from the present progress: a button released at 0.4 eases from 0.4 back to 0. The stop
// comes first so that a running animation cannot overwrite a value set directly under reduce
// motion.
void GradientButtonStyle::pressedChanged(bool pressed) {
    const qreal target = pressed ? 1.0 : 0.0;
    animation_->stop();
    if (reduceMotion()) {
        pressProgress_ = target;
        update();
        return;
    }
    animation_->setStartValue(pressProgress_);
    animation_->setEndValue(target);
    animation_->start();
}

// Being disabled overrides the press progress here and in drawnScale. Halfway through a press an
// enabled button has opacity 0.95 and scale 0.985.
qreal GradientButtonStyle::drawnOpacity() const {
    if (!isEnabled()) return 0.5;
    return 1.0 - 0.1 * pressProgress_;
}

qreal GradientButtonStyle::drawnScale() const { return isEnabled() ? 1.0 - 0.03 * pressProgress_ : 1.0; }

QSize GradientButtonStyle::sizeHint() const {
    const QFontMetricsF metrics(font());
    QSizeF size(metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding,
                metrics.height() + 2 * kVerticalPadding);
    if (!icon().isNull()) size.rwidth() += iconSize().width() + 6;
    // toSize rounds to the nearest whole number, and the extra unit makes up for a fraction lost.
    // A label 60.4 wide asks for 96.4, rounded to 96 and raised to 97; shownText then has 61 to
    // fill and leaves the label whole.
    return size.toSize() + QSize(1, 1);
}

// Narrower than its label only where a layout gives it less (its policy is fixed otherwise): the label
// is then cut by an ellipsis and read whole from the tooltip.
QSize GradientButtonStyle::minimumSizeHint() const {
    // The sample word sets the least useful width. Bounding by sizeHint keeps a shorter label from
    // getting a minimum larger than its preferred size.
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(QStringLiteral("Move…")) + 2 * kHorizontalPadding,
                  sizeHint().height())
        .toSize()
        .boundedTo(sizeHint());
}

QString GradientButtonStyle::shownText() const {
    // Takes off the same padding, icon width and gap of 6 that sizeHint adds; if these differ,
    // labels are cut at their preferred size.
    qreal room = width() - 2 * kHorizontalPadding;
    if (!icon().isNull()) room -= iconSize().width() + 6;
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, room);
}

bool GradientButtonStyle::isElided() const { return shownText() != text(); }

// `tipIsLabel_` marks a tooltip that was put here, so one set elsewhere is not cleared while the
// label fits. Once the label is cut, the tooltip becomes the whole label whatever it held before.
void GradientButtonStyle::refreshElisionTip() {
    const bool elided = isElided();
    if (elided && toolTip() != text()) {
        setToolTip(text());
        tipIsLabel_ = true;
    } else if (!elided && tipIsLabel_) {
        setToolTip(QString());
        tipIsLabel_ = false;
    }
}

void GradientButtonStyle::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    refreshElisionTip();
}

// Tests the unscaled capsule, so the shrinking of a pressed button does not move its edge away
// from under the pointer.
bool GradientButtonStyle::hitButton(const QPoint& position) const {
    return capsulePath(QRectF(rect())).contains(QPointF(position));
}

void GradientButtonStyle::paintCapsule(QPainter& painter, const QRectF& capsule) const {
    painter.fillPath(capsulePath(capsule), Palette::brandGradient(capsule, layoutDirection()));
}

void GradientButtonStyle::paintEvent(QPaintEvent*) {
    refreshElisionTip();  // the label may have changed since the last resize
    const QString label = shownText();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal scale = drawnScale();
    // Moving the centre to the origin and back makes the button shrink evenly towards its middle:
    // at 0.97 a capsule 100 wide loses 1.5 on either side.
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());
    paintCapsule(painter, area);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsulePath(area.adjusted(2.5, 2.5, -2.5, -2.5)));
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    QRectF textArea = area.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    // Icon and label are centred as one group. With the centre at 59, an icon of 16 and a label of
    // 60, the group is 82 wide and starts at 18: the label begins at 40, or in right-to-left
    // layouts at 18 with the icon at 84.
    if (!icon().isNull()) {
        const QSize iconArea = iconSize();
        const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(label);
        const qreal total = iconArea.width() + 6 + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal start = area.center().x() - total / 2;
        const qreal iconX = rtl ? start + textWidth + 6 : start;
        painter.drawPixmap(QPointF(iconX, area.center().y() - iconArea.height() / 2.0),
                           icon().pixmap(iconArea, devicePixelRatioF()));
        textArea =
            QRectF(rtl ? start : start + iconArea.width() + 6, area.top(), textWidth + 1, area.height());
    }
    painter.drawText(textArea, Qt::AlignCenter, label);
}

DestructiveGradientButtonStyle::DestructiveGradientButtonStyle(const QString& text, QWidget* parent)
    : GradientButtonStyle(text, parent) {}

void DestructiveGradientButtonStyle::setDestructive(bool destructive) {
    if (destructive_ == destructive) return;
    destructive_ = destructive;
    update();
}

// Leaves its own pen and brush on the painter, so code that draws after the capsule has to set
// what it needs, as paintEvent does.
void DestructiveGradientButtonStyle::paintCapsule(QPainter& painter, const QRectF& capsule) const {
    if (!destructive_) {
        GradientButtonStyle::paintCapsule(painter, capsule);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor danger = Palette::danger(this);
    QColor faded = danger;
    faded.setAlphaF(0.72f);
    // The diagonal is mirrored with the layout direction, so the full colour sits at the top
    // corner where reading starts.
    QLinearGradient fill(rtl ? capsule.topRight() : capsule.topLeft(),
                         rtl ? capsule.bottomLeft() : capsule.bottomRight());
    fill.setColorAt(0, danger);
    fill.setColorAt(1, faded);
    const QPainterPath path = capsulePath(capsule);
    painter.fillPath(path, fill);
    QColor outline = danger;
    outline.setAlphaF(0.9f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset keeps the whole outline within the filled capsule.
    painter.drawPath(capsulePath(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));
}

}  // namespace novra
