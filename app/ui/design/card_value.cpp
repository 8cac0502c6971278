/*
 * Builds a tile's title and value as two widgets, each a thin wrapper around child widgets in a
 * margin-free row. The title is upper-cased once for display, and every fit starts again from the
 * stored unscaled font, so a resize can enlarge the text as well as shrink it. The value goes
 * through one setter, which the constructor uses too, and that setter animates only real changes.
 */
#include "app/ui/design/card_value.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QtMath>
#include <algorithm>

#include "app/ui/design/design_style.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/design/text_label.h"

namespace novra {

CardLabel::CardLabel(const QString& text, const QString& systemImage, QWidget* parent)
    : QWidget(parent),
      text_(text),
      systemImage_(systemImage),
      icon_(new QLabel(this)),
      label_(new TextLabel(QString(), {.tone = TextTone::secondary}, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(icon_);
    layout->addWidget(label_, 1);
    QFont font = textStyleFont(TextStyle::caption2, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label_->setFont(font);
    // Kept unscaled: `fitText` derives each smaller font from it, never from the font now on the
    // label.
    baseFont_ = font;
    label_->setText(shownText());
    // Shown in capitals, read in the case it was given.
    label_->setAccessibleName(text);
    setAccessibleName(text);
    // Comes after the label has its font, because the icon's size is measured from it.
    refreshIcon();
}

QString CardLabel::shownText() const { return QLocale().toUpper(text_); }

void CardLabel::changeEvent(QEvent* event) {
    // The pixmap has the text colour painted in, so a new palette needs a new pixmap.
    if (event->type() == QEvent::PaletteChange) refreshIcon();
    QWidget::changeEvent(event);
}

void CardLabel::setShrinkToFit(qreal minimumScale) {
    // 0 becomes 0.1; 1.5 becomes 1, which `fitText` treats as off.
    minimumScale_ = std::clamp<qreal>(minimumScale, 0.1, 1.0);
    label_->setMinimumWidth(0);
    // With its width hint ignored, the label can be laid out narrower than its text, which is what
    // gives `fitText` something to fit.
    label_->setSizePolicy(QSizePolicy::Ignored, label_->sizePolicy().verticalPolicy());
    fitText();
}

QFont CardLabel::shownFont() const { return label_->font(); }

QString CardLabel::drawnText() const { return label_->text(); }

void CardLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitText();
}

void CardLabel::fitText() {
    if (minimumScale_ >= 1.0) return;
    const QString text = shownText();
    const qreal available = label_->width();
    const auto scaled = [this](qreal scale) {
        QFont font = baseFont_;
        // A font sized in pixels reports a point size of -1, so it is scaled by its pixel size,
        // kept at 1 or more.
        if (baseFont_.pointSizeF() > 0) {
            font.setPointSizeF(baseFont_.pointSizeF() * scale);
        } else {
            font.setPixelSize(std::max(1, qRound(baseFont_.pixelSize() * scale)));
        }
        return font;
    };
    // Sizes do not shrink in proportion (hinting, letter spacing): step down until the text fits.
    qreal scale = 1.0;
    QFont font = baseFont_;
    while (QFontMetricsF(font).horizontalAdvance(text) > available && scale > minimumScale_) {
        // With a minimum of 0.88 the scales tried are 1, 0.95, 0.9 and 0.88; the text is then
        // elided if still too wide.
        scale = std::max(minimumScale_, scale - 0.05);
        font = scaled(scale);
    }
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, qFloor(available));
    if (label_->font() != font) label_->setFont(font);
    if (label_->text() != shown) label_->setText(shown);
}

void CardLabel::refreshIcon() {
    const int size = qRound(QFontMetricsF(label_->font()).height());
    icon_->setPixmap(symbolPixmap(systemImage_, size, secondaryTextColor(this), devicePixelRatioF()));
}

CardValue::CardValue(const QString& value, const std::optional<QString>& unit, Tint tint, QWidget* parent)
    : QWidget(parent),
      line_(new FittedTextLine(systemFont(28, QFont::Medium),
                               textStyleFont(TextStyle::callout, QFont::Medium), 2, 0.6, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(line_);
    line_->setValueTint(tint);
    setValue(value, unit);
}

void CardValue::setValue(const QString& value, const std::optional<QString>& unit) {
    const QString shownUnit = unit.value_or(QString());
    // No unit and an empty unit count as the same. Setting an unchanged pair again starts no fade.
    if (value == line_->value() && shownUnit == line_->unit()) return;
    // A new number is in place at once; the old one fades out over it along the list spring.
    crossFade(
        line_, [&] { line_->setText(value, shownUnit); }, Spring::listChange());
}

}  // namespace novra
