#include "app/ui/design/text_buttons.h"

#include <QEvent>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/return_activation.h"
#include "app/ui/design/symbol_icons.h"

namespace novra {

QPushButton* borderedButton(const QString& text, const QString& objectName, const QString& symbol) {
    auto* button = new QPushButton(text);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setFont(textStyleFont(TextStyle::callout, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    activateOnReturn(button);
    button->setMinimumHeight(QFontMetrics(button->font()).height() + 14);
    if (!symbol.isEmpty()) button->setIcon(tintedSymbolIcon(symbol, secondaryTextColor(button)));
    return button;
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
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: %1; color: %2; }"
                       "QPushButton:hover { color: %3; }")
            .arg(padding, cssColor(secondaryTextColor(button)), cssColor(primaryTextColor(button))));
}

}  // namespace novra
