#pragma once
// The large metric of a screen: a caption, a big number in the brand gradient with its unit, and an
// optional detail line that wraps. `ByteHeroMetric` shows a byte count split into number and unit
// ("1.23" "GB"), or an em dash when there is no count.
//
// Texts are shown as given: pass them already localized.

#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "app/ui/design/fitted_text_line.h"

namespace novra {

class HeroMetric : public QWidget {
    Q_OBJECT
public:
    HeroMetric(const QString& value, const std::optional<QString>& unit, const QString& caption,
               const std::optional<QString>& detail = std::nullopt, QWidget* parent = nullptr);

    void setValue(const QString& value, const std::optional<QString>& unit);
    void setCaption(const QString& caption);
    void setDetail(const std::optional<QString>& detail);
    // A compact metric draws its number at about half the height, for a screen that needs the room
    // for its list in a small window.
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    QString value() const { return line_->value(); }
    // Empty when there is no unit.
    QString unit() const { return line_->unit(); }
    QLabel* captionLabel() const { return caption_; }
    QLabel* detailLabel() const { return detail_; }
    FittedTextLine* valueLine() const { return line_; }

private:
    QLabel* caption_;
    FittedTextLine* line_;
    QLabel* detail_;
    bool compact_ = false;
};

class ByteHeroMetric : public HeroMetric {
    Q_OBJECT
public:
    ByteHeroMetric(std::optional<std::int64_t> bytes, const QString& caption,
                   const std::optional<QString>& detail = std::nullopt, QWidget* parent = nullptr);

    void setBytes(std::optional<std::int64_t> bytes);
    std::optional<std::int64_t> bytes() const { return bytes_; }

private:
    std::optional<std::int64_t> bytes_;
};

}  // namespace novra
