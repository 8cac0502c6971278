#include "app/ui/design/middle_elided_label.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>

namespace novra {

namespace {

// Room for the first and last characters around the ellipsis.
constexpr int kLeastCharacters = 8;

// The look of one line: never wrapped.
TextLook oneLine(TextLook look) {
    look.wrap = false;
    look.maxLines = 0;
    return look;
}

}  // namespace

MiddleElidedLabel::MiddleElidedLabel(const QString& text, TextLook look, QWidget* parent)
    : TextLabel({}, oneLine(look), parent), ownAlignment_(look.alignment != Qt::Alignment{}) {
    setTextFormat(Qt::PlainText);
    alignToLeadingEdge();
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setWholeText(text);
}

void MiddleElidedLabel::setWholeText(const QString& text) {
    whole_ = text;
    setToolTip(whole_);
    setAccessibleName(whole_);
    elide();
    updateGeometry();
}

QSize MiddleElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(whole_) + 2 + margins.left() + margins.right(),
            TextLabel::minimumSizeHint().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * kLeastCharacters, TextLabel::minimumSizeHint().height()};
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
    if (ownAlignment_) return;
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
    // Read left to right also inside a right-to-left layout.
    const QString shown = QChar(0x200E) + fitted;
    if (shown != text()) setText(shown);
}

}  // namespace novra
