#pragma once
// The one text label of the screens: a plain text in one of the shared text styles, in a tone (primary,
// secondary, dimmed, tertiary) or a palette colour that follows the appearance, on one line, wrapped,
// or clamped to a number of lines with the last one cut by an ellipsis.
//
//   auto* note = new TextLabel(text, {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap =
//   true}); auto* warning = new TextLabel(text, {.style = TextStyle::callout, .tint =
//   PaletteColor::warning});
//
// `TickingLabel` fades each new text in or counts a number up; `PathLabel` shows a path left to right in
// every language.

#include <QElapsedTimer>
#include <QLabel>
#include <functional>
#include <optional>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/spring.h"

class QVariantAnimation;

namespace novra {

// How a text is coloured when it takes no palette colour.
enum class TextTone {
    primary,    // the palette's text colour
    secondary,  // the design system's secondary text colour (opaque, `Palette::secondaryText`)
    dimmed,     // the text colour at 64 % (`secondaryTextColor`): the background shows through
    tertiary,   // the dimmed colour at 75 %
};

struct TextLook {
    TextStyle style = TextStyle::body;
    QFont::Weight weight = QFont::Normal;
    TextTone tone = TextTone::primary;
    // A colour instead of the tone: a palette colour in the label's appearance, or a fixed colour.
    std::optional<Tint> tint = std::nullopt;
    // Wraps over as many lines as the text needs.
    bool wrap = false;
    // Above 0: wraps onto at most this many lines, the last one cut with an ellipsis; the label asks
    // for the lines its text needs at the width it gets, and its full text is read aloud and kept.
    int maxLines = 0;
    // None: the label's default (leading, vertically centred).
    Qt::Alignment alignment = {};
};

class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = {}, TextLook look = {}, QWidget* parent = nullptr);

    const TextLook& look() const { return look_; }
    void setTone(TextTone tone);
    void setTint(std::optional<Tint> tint);

    // Draws the text at `opacity` (0…1) of its colour: a fade without a graphics effect, which would not
    // be drawn inside another one (a page fading in).
    void setInkOpacity(qreal opacity);
    qreal inkOpacity() const { return inkOpacity_; }

    // The whole text, also when a clamped label shows it cut; the same as `text()` otherwise.
    void setFullText(const QString& text);
    QString fullText() const { return look_.maxLines > 0 ? full_ : text(); }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColour();
    QStringList clampedLines(int width) const;
    void relayout();

    TextLook look_;
    QString full_;
    bool colourSet_ = false;
    qreal inkOpacity_ = 1.0;
};

// A label whose new texts fade in over `durationMs` (at once with reduce motion), so a changing count
// visibly ticks; texts that follow each other within two fades show at once, at full strength. The fade
// is drawn in the text's colour, so the label also shows inside a page that is itself fading in.
// A number can instead count from the value shown to a new one (`countTo`).
class TickingLabel : public TextLabel {
    Q_OBJECT
public:
    using NumberFormat = std::function<QString(double)>;

    explicit TickingLabel(int durationMs, TextLook look = {}, QWidget* parent = nullptr);
    // Shows `text`; fades it in when it differs from the text shown (at once with reduce motion, off
    // screen, for the first text and while the text keeps changing). Ends a count.
    void setTickingText(const QString& text);

    // Counts from the number shown to `value` along `spring`, showing each step as `format` writes it.
    // While it counts, the label's accessible name is the final text (unless the label has a name of
    // its own), so a screen reader reads where the count goes, never a passing number. The first
    // number, a number given while the label is not on screen and every number with reduce motion on
    // show at once.
    void countTo(double value, const NumberFormat& format, const Spring& spring = Spring::listChange());
    bool isCounting() const;
    // The text shown once the count ends; the text shown when there is no count.
    QString finalText() const { return isCounting() ? finalText_ : text(); }

private:
    void endCount();

    QVariantAnimation* animation_;
    QElapsedTimer sinceChange_;
    QVariantAnimation* count_ = nullptr;
    NumberFormat format_;
    std::optional<double> countedValue_;
    double shownValue_ = 0;
    QString finalText_;
    bool namesFinalText_ = false;
};

// A path shown as text: it wraps, reads left to right in every language, sits flush with the leading
// edge of the window's direction, and can be selected.
class PathLabel : public TextLabel {
    Q_OBJECT
public:
    explicit PathLabel(const QString& path, TextLook look = {}, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

// A symbol `size` points square in a tint that follows the appearance; without a tint, in the secondary
// text colour.
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, int size, std::optional<Tint> tint = std::nullopt,
                QWidget* parent = nullptr);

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

// A symbol on a rounded square (30 points, corners of 9) in the application's appearance, also inside a
// card drawn dark: the icon of a landing task card. The symbol is as tall as body text and in `tint`.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    SymbolTile(const QString& symbol, Tint tint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    Tint tint_;
};

}  // namespace novra
