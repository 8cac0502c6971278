/*
 * Sets up buttons in two ways: free functions configure a given QPushButton once, while the two
 * subclasses keep reacting afterwards. The functions read the button's palette when called, so the
 * colours they put into an icon or a style sheet stay until they are called again.
 * AccentLinkButton recolours itself on each palette change, and TranslucentButton takes over
 * painting only while its opacity is below 1.
 */
#include "app/ui/design/text_buttons.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/return_activation.h"
#include "app/ui/design/symbol_icons.h"

namespace novra {

QPushButton* borderedButton(const QString& text, const QString& objectName, const QString& symbol) {
    // Created without a parent, so the caller owns it until a parent or a layout takes it.
    auto* button = new QPushButton(text);
    makeBorderedButton(button, objectName, symbol);
    return button;
}

void makeBorderedButton(QPushButton* button, const QString& objectName, const QString& symbol) {
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setFont(textStyleFont(TextStyle::callout, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    activateOnReturn(button);
    // Measured after the callout font is set: a font 17 high gives a minimum height of 31.
    button->setMinimumHeight(QFontMetrics(button->font()).height() + 14);
    if (!symbol.isEmpty()) button->setIcon(tintedSymbolIcon(symbol, secondaryTextColor(button)));
}

TranslucentButton::TranslucentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void TranslucentButton::setOpacity(qreal opacity) {
    // Clamped before the comparison, so 1.7 on an opaque button becomes 1 and causes no repaint.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void TranslucentButton::paintEvent(QPaintEvent* event) {
    if (opacity_ >= 1) {
        QPushButton::paintEvent(event);
        return;
    }
    if (opacity_ <= 0) return;
    // Drawn whole into a layer first: fill, border and text faded one by one would show through each other.
    // With the button's own resolution, so its text comes out at the size it has on screen.
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in device pixels: a 100 by 30 button at a ratio of 1.5 needs 150 by 45.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // Dots per inch become dots per metre: 96 / 0.0254 rounds to 3780.
    layer.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    layer.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn below.
        QStylePainter painter(&layer, this);
        painter.setFont(font());  // a painter on a widget takes its font; one on a picture does not
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawImage(0, 0, layer);
}

AccentLinkButton::AccentLinkButton(const QString& text, const QString& symbol, QWidget* parent)
    : QPushButton(text, parent), symbol_(symbol) {
    setFlat(true);
    setFont(textStyleFont(TextStyle::callout, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    activateOnReturn(this);
    applyAccent();
}

void AccentLinkButton::applyAccent() {
    const QColor accent = Palette::accent(this);
    if (!symbol_.isEmpty()) setIcon(tintedSymbolIcon(symbol_, accent));
    // setPalette brings changeEvent back here; the matching colour ends that loop. The icon is set
    // first, as it may be outdated even when the text colour matches.
    if (palette().color(QPalette::ButtonText) == accent) return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::ButtonText, accent);
    setPalette(tinted);
}

void AccentLinkButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyAccent();
}

void makePlainButton(QPushButton* button, const QString& padding) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    activateOnReturn(button);
    // The three values are filled in by one arg call, so a percent sign inside the padding is not
    // taken for a placeholder.
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: %1; color: %2; }"
                       "QPushButton:hover { color: %3; }")
            .arg(padding, cssColor(secondaryTextColor(button)), cssColor(primaryTextColor(button))));
}

}  // namespace novra
