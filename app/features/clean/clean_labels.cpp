/*
 * Small labels and buttons that keep their colours in step with the palette, with a label whose
 * text fades in and one for file paths. The coloured types resolve their colour on construction
 * and again on each palette change, after the base class has handled the event. The colour is
 * therefore computed from the widget's current state, not stored.
 */
#include "app/features/clean/clean_labels.h"

#include <QEvent>
#include <QShowEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include "app/ui/design/design_style.h"
#include "app/ui/design/symbol_icons.h"

namespace novra {

TintedLabel::TintedLabel(const QString& text, Tint tint, const QFont& font, QWidget* parent)
    : QLabel(text, parent), tint_(tint) {
    setFont(font);
    applyTint();
}

void TintedLabel::applyTint() {
    const QColor colour = tint_.resolve(this);
    // Setting the palette sends another palette change, which leads back here. The second pass
    // finds the colour in place and ends; without this test the calls would not stop.
    if (palette().color(QPalette::WindowText) == colour) return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, colour);
    setPalette(tinted);
}

void TintedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTint();
}

SymbolLabel::SymbolLabel(const QString& symbol, int size, std::optional<Tint> tint, QWidget* parent)
    : QLabel(parent), symbol_(symbol), size_(size), tint_(tint) {
    setFixedSize(size, size);
    refresh();
}

void SymbolLabel::setSymbol(const QString& symbol, std::optional<Tint> tint) {
    symbol_ = symbol;
    tint_ = tint;
    refresh();
}

void SymbolLabel::refresh() {
    // Without a tint the symbol takes the secondary text colour, looked up anew at each redraw.
    const QColor colour = tint_ ? tint_->resolve(this) : secondaryTextColor(this);
    setPixmap(symbolPixmap(symbol_, size_, colour, devicePixelRatioF()));
}

void SymbolLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace novra

namespace novra {

TickingLabel::TickingLabel(int durationMs, QWidget* parent)
    : QLabel(parent), fade_(new QGraphicsOpacityEffect(this)), animation_(new QVariantAnimation(this)) {
    fade_->setOpacity(1.0);
    setGraphicsEffect(fade_);
    animation_->setDuration(durationMs);
    animation_->setStartValue(0.35);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { fade_->setOpacity(value.toReal()); });
}

void TickingLabel::setTickingText(const QString& text) {
    // An unchanged text returns early, so repeated reports of the same count do not restart the
    // fade.
    if (text == this->text()) return;
    const bool first = this->text().isEmpty();
    setText(text);
    // The first text appears at full opacity, as there is no earlier number for it to replace.
    if (first || reduceMotion()) return;
    // Starting a running animation does nothing in Qt. Stopping it first makes a quick second
    // change fade again from 0.35.
    animation_->stop();
    animation_->start();
}

PathLabel::PathLabel(const QString& path, QWidget* parent) : QLabel(path, parent) {
    // Plain text shows a folder named "<b>" as written, where automatic detection could take it
    // for markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    setLayoutDirection(Qt::LeftToRight);
}

void PathLabel::showEvent(QShowEvent* event) {
    // Its own direction stays left to right; the side it sits on follows the window's.
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // Worked out on each showing, since the parent and its direction may change after
    // construction. The absolute flag stops Qt from mirroring the chosen side.
    setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    QLabel::showEvent(event);
}

QPushButton* borderedButton(const QString& text, const QString& objectName, const QString& symbol) {
    auto* button = new QPushButton(text);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setFont(textStyleFont(TextStyle::callout, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // The height follows the font: one 17 pixels high gives at least 31.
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
    applyAccent();
}

void AccentLinkButton::applyAccent() {
    const QColor accent = Palette::accent(this);
    // The icon is coloured before the early return, because its colour is baked in and the palette
    // test below covers only the text.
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

}  // namespace novra
