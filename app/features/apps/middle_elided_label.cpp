#include "app/features/apps/middle_elided_label.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>

namespace novra {

namespace {

// Room for the first and last characters around the ellipsis.
constexpr int kLeastCharacters = 8;

}  // namespace

MiddleElidedLabel::MiddleElidedLabel(const QString& text, TextLook look, QWidget* parent)
    : TextLabel(text, {.style = look.style, .weight = look.weight, .tone = look.tone, .tint = look.tint},
                parent),
      whole_(text) {
    setTextFormat(Qt::PlainText);
    alignToLeadingEdge();
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(whole_);
    setAccessibleName(whole_);
    elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    const QSize hint = TextLabel::minimumSizeHint();
    return {fontMetrics().averageCharWidth() * kLeastCharacters, hint.height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
    TextLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
    if (event->type() == QEvent::LayoutDirectionChange) alignToLeadingEdge();
}

void MiddleElidedLabel::alignToLeadingEdge() {
    // The text reads left to right; it still sits at the leading edge of the layout around it.
    setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void MiddleElidedLabel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && hasSelectedText() && isElided()) {
        QApplication::clipboard()->setText(whole_);
        event->accept();
        return;
    }
    TextLabel::keyPressEvent(event);
}

void MiddleElidedLabel::elide() {
    const int width = contentsRect().width();
    const QString fitted = width > 0 ? fontMetrics().elidedText(whole_, Qt::ElideMiddle, width) : whole_;
    elided_ = fitted != whole_;
    // Read left to right also inside a right-to-left sheet.
    const QString shown = QChar(0x200E) + fitted;
    if (shown != text()) setText(shown);
}

}  // namespace novra
