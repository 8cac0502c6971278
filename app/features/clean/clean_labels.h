#pragma once
// Labels of the Clean screen whose colour is a palette colour: `TintedLabel` (text) and `SymbolLabel`
// (a symbol), both redrawn in the other variant when the appearance switches between light and dark.
// Without a tint a symbol takes the secondary text colour.

#include <QLabel>
#include <optional>

#include "app/shell/design/palette.h"

namespace novra {

class TintedLabel : public QLabel {
    Q_OBJECT
public:
    TintedLabel(const QString& text, Tint tint, const QFont& font, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTint();
    Tint tint_;
};

class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, int size, std::optional<Tint> tint = std::nullopt, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol, std::optional<Tint> tint);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString symbol_;
    int size_;
    std::optional<Tint> tint_;
};

}  // namespace novra
