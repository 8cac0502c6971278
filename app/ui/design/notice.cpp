/*
 * Puts an optional text on screen in two ways. The inline notice builds its row once from its
 * look, then only swaps the message and its own visibility. The toast runs on a single-shot timer:
 * a text starts it and shows the capsule, and its end or `dismissNow` calls `onExpired_`, after
 * which the owner takes the capsule away with an empty `setNotice`. An event filter on the host
 * keeps it in place.
 */
#include "app/ui/design/notice.h"

#include <QEvent>
#include <QHBoxLayout>

#include "app/ui/design/motion.h"

namespace novra {

// The base card is built before the members, so it still reads `look` before that is moved into
// `look_`.
InlineNotice::InlineNotice(NoticeLook look, QWidget* parent)
    : GlassCard(look.radius, look.frame == NoticeLook::Frame::none ? 0 : look.padding, parent),
      look_(std::move(look)),
      row_(new QHBoxLayout) {
    if (look_.frame == NoticeLook::Frame::edgedCard) setEdgeTint(look_.tint);
    QHBoxLayout* row = row_;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look_.spacing);
    if (!look_.symbol.isEmpty()) {
        const int size = look_.symbolSize > 0
                             ? look_.symbolSize
                             : QFontMetrics(textStyleFont(look_.text.style, look_.text.weight)).ascent() + 2;
        row->addWidget(new SymbolLabel(look_.symbol, size, look_.tint), 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    if (!look_.title.isEmpty()) {
        TextLook titleText = look_.titleText;
        if (!titleText.tint) titleText.tint = look_.tint;
        title_ = new TextLabel(look_.title, titleText);
        texts->addWidget(title_);
    }
    message_ = new TextLabel(QString(), look_.text);
    texts->addWidget(message_);
    row->addLayout(texts, 1);
    contentLayout()->addLayout(row);
    setVisible(false);
}

void InlineNotice::setNotice(const std::optional<QString>& text) {
    if (text) message_->setFullText(*text);
    setVisible(text.has_value());
}

void InlineNotice::addAction(QWidget* action) { row_->addWidget(action, 0, Qt::AlignTop); }

// Asks `isHidden`, not `isVisible`, so a notice set before its window is shown already reports its
// text.
QString InlineNotice::text() const { return isHidden() ? QString() : message_->fullText(); }

void InlineNotice::paintEvent(QPaintEvent* event) {
    if (look_.frame != NoticeLook::Frame::none) GlassCard::paintEvent(event);
}

Toast::Toast(QWidget* host, std::function<void()> onExpired, Placement placement)
    : GlassCard((QFontMetrics(textStyleFont(TextStyle::callout, QFont::Medium)).height() + 20) / 2.0, 0,
                host),
      host_(host),
      onExpired_(std::move(onExpired)),
      placement_(placement),
      label_(new TextLabel(QString(), {.style = TextStyle::callout, .weight = QFont::Medium})) {
    label_->setContentsMargins(16, 10, 16, 10);
    contentLayout()->addWidget(label_);
    hide();
    timer_.setSingleShot(true);
    timer_.setInterval(kMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onExpired_) onExpired_();
    });
    host_->installEventFilter(this);
    if (placement_ == Placement::aboveHost) {
        // Outside its host it does not go with it by itself.
        connect(host_, &QObject::destroyed, this, &QObject::deleteLater);
        followHostParent();
    }
}

void Toast::followHostParent() {
    QWidget* parent = host_->parentWidget() ? host_->parentWidget() : host_;
    if (parentWidget() == parent) return;
    // Read first because `setParent` hides the widget; its position then counts from the new
    // parent, so it is placed again.
    const bool shown = isVisible();
    setParent(parent);
    if (shown) {
        show();
        place();
    }
}

void Toast::setNotice(const std::optional<QString>& text) {
    // It comes in from the bottom edge and leaves by it, fading, along the list spring.
    if (!text) {
        timer_.stop();
        bannerOut(this, Qt::BottomEdge);
        return;
    }
    // Taken before `show`, so a text that replaces a shown one does not slide in again.
    const bool arriving = !isVisible();
    label_->setText(*text);
    // A newer text replaces the shown one without giving it more time.
    if (!timer_.isActive()) timer_.start();
    show();
    raise();
    place();
    if (arriving) bannerIn(this, Qt::BottomEdge);
}

void Toast::dismissNow() {
    if (!timer_.isActive()) return;
    // Stopped before the callback, so a `dismissNow` reached from inside it returns at once.
    timer_.stop();
    if (onExpired_) onExpired_();
}

void Toast::place() {
    adjustSize();
    const QSize size = sizeHint().boundedTo(QSize(host_->width(), sizeHint().height()));
    if (parentWidget() != host_) {
        const QRect area = host_->geometry();
        // In the parent's coordinates: for a host at (20, 300) and 560 wide, a 200 by 36 toast
        // goes to x = 20 + 180 = 200, y = 300 - 10 - 36 = 254.
        setGeometry(area.left() + (area.width() - size.width()) / 2, area.top() - 10 - size.height(),
                    size.width(), size.height());
        raise();
        return;
    }
    setGeometry((host_->width() - size.width()) / 2, host_->height() - 20 - size.height(), size.width(),
                size.height());
}

// A toast made before its host has a parent starts inside the host, and moves out when the parent
// change arrives here.
bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::ParentChange && placement_ == Placement::aboveHost)
        followHostParent();
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
        place();
    return GlassCard::eventFilter(watched, event);
}

}  // namespace novra
