#include "app/features/clean/clean_labels.h"

#include <QEvent>

#include "app/shell/design/design_style.h"
#include "app/shell/design/symbol_icons.h"

namespace novra {

TintedLabel::TintedLabel(const QString& text, Tint tint, const QFont& font, QWidget* parent)
    : QLabel(text, parent), tint_(tint) {
    setFont(font);
    applyTint();
}

void TintedLabel::applyTint() {
    const QColor colour = tint_.resolve(this);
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
    const QColor colour = tint_ ? tint_->resolve(this) : secondaryTextColor(this);
    setPixmap(symbolPixmap(symbol_, size_, colour, devicePixelRatioF()));
}

void SymbolLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace novra
