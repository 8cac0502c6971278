/*
 * Stacks a caption, a large fitted value line and a detail text in one column. The setters pass
 * their text on to the child widgets, which do their own measuring and painting. The byte variant
 * keeps an optional count and turns it into a number and a unit before using the same value
 * setter.
 */
#include "app/ui/design/hero_metric.h"

#include <QVBoxLayout>

#include "app/core/language/byte_count_format.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/text_label.h"

namespace novra {
namespace {

constexpr int kHeroValueSize = 76;
constexpr int kHeroUnitSize = 30;
constexpr int kCompactValueSize = 40;
constexpr int kCompactUnitSize = 18;

QLabel* secondaryLabel(QWidget* parent, const QFont& font) {
    auto* label = new TextLabel(QString(), {.tone = TextTone::secondary}, parent);
    label->setFont(font);
    return label;
}

}  // namespace

HeroMetric::HeroMetric(const QString& value, const std::optional<QString>& unit, const QString& caption,
                       const std::optional<QString>& detail, QWidget* parent)
    : QWidget(parent),
      caption_(secondaryLabel(this, textStyleFont(TextStyle::callout, QFont::Medium))),
      line_(new FittedTextLine(systemFont(kHeroValueSize, QFont::Thin),
                               systemFont(kHeroUnitSize, QFont::Light), 4, 0.5, this)),
      detail_(secondaryLabel(this, textStyleFont(TextStyle::callout))) {
    // The children must exist before this point, since the layout and the setters called below use
    // them. The line may shrink to half its size, so 76 and 30 go down to 38 and 15 before the
    // value is cut.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(caption_);
    layout->addWidget(line_);
    layout->addWidget(detail_);
    detail_->setWordWrap(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCaption(caption);
    setValue(value, unit);
    setDetail(detail);
}

// A missing unit becomes an empty string, for which the line draws no unit and leaves no gap.
void HeroMetric::setValue(const QString& value, const std::optional<QString>& unit) {
    line_->setText(value, unit.value_or(QString()));
}

void HeroMetric::setCompact(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    line_->setFonts(systemFont(compact ? kCompactValueSize : kHeroValueSize, QFont::Thin),
                    systemFont(compact ? kCompactUnitSize : kHeroUnitSize, QFont::Light));
}

void HeroMetric::setCaption(const QString& caption) { caption_->setText(caption); }

void HeroMetric::setDetail(const std::optional<QString>& detail) {
    detail_->setText(detail.value_or(QString()));
    // Hiding the label frees its row in the layout. An empty string that is present still counts
    // as a detail and keeps the label visible.
    detail_->setVisible(detail.has_value());
}

ByteHeroMetric::ByteHeroMetric(std::optional<std::int64_t> bytes, const QString& caption,
                               const std::optional<QString>& detail, QWidget* parent)
    : HeroMetric(QString(), std::nullopt, caption, detail, parent) {
    setBytes(bytes);
}

void ByteHeroMetric::setBytes(std::optional<std::int64_t> bytes) {
    bytes_ = bytes;
    // No count shows a dash without a unit; zero is a real count and is formatted like other
    // numbers.
    if (!bytes) {
        setValue(QStringLiteral("\u2014"), std::nullopt);
        return;
    }
    const ByteCountParts parts = splitByteCount(*bytes);
    const QString unit = QString::fromStdString(parts.unit);
    setValue(QString::fromStdString(parts.number),
             unit.isEmpty() ? std::nullopt : std::optional<QString>(unit));
}

}  // namespace novra
