#pragma once
// Small labels and buttons of the Clean screen. `TintedLabel` (text) and `SymbolLabel` (a symbol) take a
// palette colour and redraw in the other variant when the appearance switches between light and dark;
// without a tint a symbol takes the secondary text colour.

#include <QLabel>
#include <QPushButton>
#include <optional>

#include "app/ui/design/palette.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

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

namespace novra {

// A label whose new texts fade in over `durationMs` (at once with reduce motion), so a changing count
// visibly ticks.
class TickingLabel : public QLabel {
    Q_OBJECT
public:
    explicit TickingLabel(int durationMs, QWidget* parent = nullptr);
    // Shows `text`; fades it in when it differs from the text shown.
    void setTickingText(const QString& text);

private:
    QGraphicsOpacityEffect* fade_;
    QVariantAnimation* animation_;
};

// A path shown as text: it reads left to right in every language, flush with the leading edge of the
// window's direction, and can be selected.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(const QString& path, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// The screen's bordered button ("Review", "Stop", "New Scan"): callout text, a comfortable height.
QPushButton* borderedButton(const QString& text, const QString& objectName = {}, const QString& symbol = {});

// A borderless button in the accent colour ("Back"), with an optional symbol before its text.
class AccentLinkButton : public QPushButton {
    Q_OBJECT
public:
    AccentLinkButton(const QString& text, const QString& symbol, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAccent();
    QString symbol_;
};

}  // namespace novra
