#pragma once
// The two lines of a metric tile: `CardLabel`, a small upper-case title with its symbol in the
// secondary colour (read aloud in the letter case it was given), and `CardValue`, a value in a tint
// with an optional unit, shrinking to 60 % before it is cut, whose changes cross-fade along the list spring.

#include <QLabel>
#include <QWidget>
#include <optional>

#include "app/ui/design/fitted_text_line.h"
#include "app/ui/design/palette.h"

namespace novra {

class CardLabel : public QWidget {
    Q_OBJECT
public:
    CardLabel(const QString& text, const QString& systemImage, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // The text as shown: upper case in the interface language's rules.
    QString shownText() const;
    // Where the label is narrower than its text: the text shrinks down to `minimumScale` of its size,
    // and what still does not fit ends in an ellipsis. Off (1) unless set.
    void setShrinkToFit(qreal minimumScale);
    // The label's font and text as drawn now.
    QFont shownFont() const;
    QString drawnText() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshIcon();
    void fitText();

    QString text_;
    QString systemImage_;
    QLabel* icon_;
    QLabel* label_;
    QFont baseFont_;
    qreal minimumScale_ = 1.0;
};

class CardValue : public QWidget {
    Q_OBJECT
public:
    CardValue(const QString& value, const std::optional<QString>& unit, Tint tint, QWidget* parent = nullptr);

    // Shows the new value at once; a change is drawn as the old value fading out over the new one.
    void setValue(const QString& value, const std::optional<QString>& unit);
    QString value() const { return line_->value(); }
    QString unit() const { return line_->unit(); }
    FittedTextLine* valueLine() const { return line_; }

private:
    FittedTextLine* line_;
};

}  // namespace novra
