/*
 * Shows plain text and symbols whose colours are worked out from the palette again whenever it
 * changes. In a TextLabel, tone, tint, ink opacity, parent and palette changes all end in
 * applyColour, which writes one colour into the label's own palette. A clamped label keeps the
 * whole text in full_ and hands QLabel a shortened copy, rebuilt when the text, width or font
 * changes. TickingLabel builds on the ink opacity with a fade and a count, each stopped before the
 * other starts. The symbol classes draw pixmaps instead: SymbolLabel stores one and refreshes it,
 * SymbolTile makes one at each paint.
 */
#include "app/ui/design/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTextLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "app/ui/design/symbol_icons.h"

namespace novra {

TextLabel::TextLabel(const QString& text, TextLook look, QWidget* parent) : QLabel(parent), look_(look) {
    setTextFormat(Qt::PlainText);
    setFont(textStyleFont(look_.style, look_.weight));
    // A clamped label gets its line breaks from clampedLines, so QLabel's word wrap stays off and
    // look_.wrap has no effect. The ignored horizontal policy lets a long text be squeezed to the
    // width the layout has.
    if (look_.maxLines > 0) {
        setAlignment(look_.alignment ? look_.alignment : (Qt::AlignLeading | Qt::AlignTop));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    } else {
        setWordWrap(look_.wrap);
        if (look_.alignment) setAlignment(look_.alignment);
    }
    applyColour();
    setFullText(text);
}

void TextLabel::setTone(TextTone tone) {
    look_.tone = tone;
    applyColour();
}

void TextLabel::setTint(std::optional<Tint> tint) {
    look_.tint = tint;
    applyColour();
}

// Starts from the parent's palette because the label's own already holds the previous result: a
// fade would multiply onto an earlier fade, and a tone would build on an old tint. A tint wins
// over the tone.
void TextLabel::applyColour() {
    // The base the tones are worked out from: the text colour this label inherits.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    // Stays invalid for a primary label that was never coloured or faded, which then simply
    // inherits. Once colourSet_ is true the text colour has to be written out, or a finished fade
    // would leave its faint ink behind.
    QColor colour;
    if (look_.tint) {
        colour = look_.tint->resolve(this);
    } else if (look_.tone == TextTone::secondary) {
        colour = Palette::secondaryText(Palette::appearanceOf(inherited));
    } else if (look_.tone == TextTone::dimmed || look_.tone == TextTone::tertiary) {
        colour = inherited.color(QPalette::WindowText);
        colour.setAlphaF(look_.tone == TextTone::dimmed ? 0.64f : 0.48f);
    } else if (colourSet_ || inkOpacity_ < 1.0) {
        colour = inherited.color(QPalette::WindowText);
    }
    // Ink opacity multiplies the tone's own alpha: dimmed text at 0.64 with ink at 0.5 is drawn at
    // 0.32.
    if (colour.isValid() && inkOpacity_ < 1.0) colour.setAlphaF(colour.alphaF() * inkOpacity_);
    // Setting a role, even the same one, announces a palette change: only a new one is set.
    if (foregroundRole() != QPalette::WindowText) setForegroundRole(QPalette::WindowText);
    // This also ends the recursion, since setPalette below leads through changeEvent back into
    // this method.
    if (!colour.isValid() || palette().color(QPalette::WindowText) == colour) return;
    colourSet_ = true;
    QPalette coloured = palette();
    coloured.setColor(QPalette::WindowText, colour);
    setPalette(coloured);
}

void TextLabel::setInkOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == inkOpacity_) return;
    inkOpacity_ = opacity;
    applyColour();
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new parent means a new base palette, so it counts like a palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyColour();
    if (event->type() == QEvent::FontChange && look_.maxLines > 0) relayout();
}

void TextLabel::setFullText(const QString& text) {
    if (look_.maxLines <= 0) {
        setText(text);
        return;
    }
    if (text == full_ && !text.isEmpty()) return;
    full_ = text;
    setAccessibleName(text);
    relayout();
    // The size hints depend on full_, which can change while the shown lines stay the same, so
    // layouts are told here.
    updateGeometry();
}

// Breaks full_ for any given width without touching what is shown, so heightForWidth can try
// widths the label does not have. A width of zero or less gives no lines.
QStringList TextLabel::clampedLines(int width) const {
    QStringList lines;
    if (width <= 0) return lines;
    QTextLayout layout(full_, font());
    layout.beginLayout();
    while (lines.size() < look_.maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const QString rest = full_.mid(line.textStart());
        // On the last allowed line, leftover text means the whole remainder is elided to one line.
        // With maxLines 2, a second line that fits 35 of the remaining 90 characters passes all 90
        // to elidedText, which cuts them at the width. Below the limit, the loop ends when
        // createLine runs out of text.
        if (lines.size() == look_.maxLines - 1 && line.textLength() < rest.size()) {
            lines.append(QFontMetrics(font()).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        // A word longer than the whole width ends in an ellipsis rather than being cut off.
        const QString text = full_.mid(line.textStart(), line.textLength()).trimmed();
        lines.append(line.naturalTextWidth() > width
                         ? QFontMetrics(font()).elidedText(text, Qt::ElideRight, width)
                         : text);
    }
    layout.endLayout();
    return lines;
}

void TextLabel::relayout() {
    const QString shown = clampedLines(width()).join(QLatin1Char('\n'));
    // An unchanged result is not set again, which spares a resize another repaint and layout
    // request.
    if (shown != text()) QLabel::setText(shown);
}

void TextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (look_.maxLines > 0) relayout();
}

bool TextLabel::hasHeightForWidth() const { return look_.maxLines > 0 || QLabel::hasHeightForWidth(); }

int TextLabel::heightForWidth(int width) const {
    if (look_.maxLines <= 0) return QLabel::heightForWidth(width);
    // Counts at least one line, so the label keeps a line's height before it has a usable width.
    // Two lines at a spacing of 18 give 36.
    return std::max<qsizetype>(1, clampedLines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TextLabel::sizeHint() const {
    if (look_.maxLines <= 0) return QLabel::sizeHint();
    // The extra pixel keeps a text from breaking at exactly its own width. A text 900 wide asks
    // for 320 and the height of its lines there, up to maxLines.
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(full_) + 1, 320);
    return {width, heightForWidth(width)};
}

QSize TextLabel::minimumSizeHint() const {
    if (look_.maxLines <= 0) return QLabel::minimumSizeHint();
    return {QFontMetrics(font()).averageCharWidth() * 6, QFontMetrics(font()).lineSpacing()};
}

TickingLabel::TickingLabel(int durationMs, TextLook look, QWidget* parent)
    : TextLabel(QString(), look, parent), animation_(new QVariantAnimation(this)) {
    animation_->setDuration(durationMs);
    animation_->setStartValue(0.35);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setInkOpacity(value.toReal()); });
    // Lands on exactly full strength, whatever the last step delivered.
    connect(animation_, &QVariantAnimation::finished, this, [this] { setInkOpacity(1.0); });
}

void TickingLabel::setTickingText(const QString& text) {
    // The count is stopped first, so the comparison below sees a number that no longer moves.
    // Forgetting countedValue_ makes the next countTo show its number at once, as there is no
    // number on screen to count from.
    endCount();
    countedValue_.reset();
    if (text == this->text()) return;
    const bool first = this->text().isEmpty();
    // A count that changes again within two fades is running: it shows at full strength at once, so it
    // never stays faint.
    const bool running = sinceChange_.isValid() && sinceChange_.elapsed() < 2 * animation_->duration();
    // Restarted only after the elapsed time was read. With a 150 ms fade, a change 200 ms after
    // the last is under 300 and shows at once; one after 350 ms fades in.
    sinceChange_.restart();
    setText(text);
    if (first || running || reduceMotion() || !isVisible()) {
        animation_->stop();
        setInkOpacity(1.0);
        return;
    }
    setInkOpacity(animation_->startValue().toReal());
    animation_->start();
}

bool TickingLabel::isCounting() const { return count_ && count_->state() != QAbstractAnimation::Stopped; }

// Stopping midway leaves the last passing number as the text, so callers set the text they want
// afterwards. The accessible name is cleared only if countTo put it there.
void TickingLabel::endCount() {
    if (count_) count_->stop();
    if (namesFinalText_) setAccessibleName(QString());
    namesFinalText_ = false;
}

void TickingLabel::countTo(double value, const NumberFormat& format, const Spring& spring) {
    // Read before endCount, after which isCounting is false. A count from 10 to 2400 that is
    // redirected at 800 goes on from 800; a finished one starts from its last target.
    const std::optional<double> from = isCounting() ? std::optional<double>(shownValue_) : countedValue_;
    const QString target = format(value);
    endCount();
    animation_->stop();
    setInkOpacity(1.0);
    countedValue_ = value;
    shownValue_ = value;
    if (!from || *from == value || reduceMotion() || !isVisible()) {
        setText(target);
        return;
    }
    if (!count_) {
        count_ = new QVariantAnimation(this);
        connect(count_, &QVariantAnimation::valueChanged, this, [this](const QVariant& step) {
            // Setting the start and end values below can change the current value while the
            // animation is stopped; those changes must not reach the text.
            if (!isCounting()) return;
            shownValue_ = step.toDouble();
            setText(format_(shownValue_));
        });
        connect(count_, &QVariantAnimation::finished, this, [this] {
            // Writes the prepared text rather than formatting the last step, so the end does not
            // depend on where the easing curve stops.
            setText(finalText_);
            endCount();
        });
    }
    // The format is kept in a member because the steps call it long after countTo has returned.
    format_ = format;
    finalText_ = target;
    // Set before the first step, so the passing numbers are not announced as new names.
    if (accessibleName().isEmpty()) {
        setAccessibleName(target);
        namesFinalText_ = true;
    }
    count_->setStartValue(*from);
    count_->setEndValue(value);
    count_->setDuration(spring.durationMs());
    count_->setEasingCurve(spring.easingCurve());
    // Back from the target set above to the starting number, so another countTo before the first
    // step continues from what is on screen.
    shownValue_ = *from;
    count_->start();
}

// The look is adjusted before the base class sees it: wrapping is forced on and clamping off,
// because a clamped label holds only the cut text and a selection would copy an incomplete path.
PathLabel::PathLabel(const QString& path, TextLook look, QWidget* parent)
    : TextLabel(
          path,
          [&] {
              look.wrap = true;
              look.maxLines = 0;
              return look;
          }(),
          parent) {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    setLayoutDirection(Qt::LeftToRight);
}

void PathLabel::showEvent(QShowEvent* event) {
    // Its own direction stays left to right; the side it sits on follows the window's.
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // Worked out on each show, so a direction change while the label is visible takes effect the
    // next time it is shown. AlignAbsolute makes left and right literal sides.
    setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    TextLabel::showEvent(event);
}

SymbolLabel::SymbolLabel(const QString& symbol, int size, std::optional<Tint> tint, QWidget* parent)
    : QLabel(parent), symbol_(symbol), size_(size), tint_(tint) {
    setFixedSize(size, size);
    refresh();
}

// Both values are replaced: passing no tint returns the symbol to the secondary text colour.
void SymbolLabel::setSymbol(const QString& symbol, std::optional<Tint> tint) {
    symbol_ = symbol;
    tint_ = tint;
    refresh();
}

// The colour and the pixel ratio are fixed in the pixmap, so a palette change has to draw it anew.
void SymbolLabel::refresh() {
    const QColor colour = tint_ ? tint_->resolve(this) : secondaryTextColor(this);
    setPixmap(symbolPixmap(symbol_, size_, colour, devicePixelRatioF()));
}

void SymbolLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

SymbolTile::SymbolTile(const QString& symbol, Tint tint, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint) {
    setFixedSize(30, 30);
    setAccessibleName(QString());
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Looked up at each paint, so the tile keeps no colours that could become outdated, and its
    // fill and symbol share one appearance.
    const Appearance appearance = Palette::applicationAppearance();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(shape, Palette::tileFill(appearance));
    const int size = QFontMetrics(textStyleFont(TextStyle::body, QFont::DemiBold)).height();
    const QPixmap icon = symbolPixmap(symbol_, size, tint_.resolve(appearance), devicePixelRatioF());
    // Centres the symbol: one 18 high in the 30 point tile starts at 6.
    painter.drawPixmap(QPoint((width() - size) / 2, (height() - size) / 2), icon);
}

}  // namespace novra
