/*
 * Keeps one label per announcer and speaks by changing its text and sending two events about it.
 * The label is a child of the window, so it lives no longer than the window does.
 */
#include "app/ui/design/announcer.h"

#include <QAccessible>

namespace novra {

AccessibleAnnouncer::AccessibleAnnouncer(QWidget* window, std::function<void(QAccessibleEvent*)> notify)
    : label_(new QLabel(window)), notify_(std::move(notify)) {
    if (!notify_) notify_ = [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); };
    label_->setObjectName(QStringLiteral("announcer"));
    label_->setGeometry(0, 0, 1, 1);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Present to assistive technologies but invisible: transparent text in a one-pixel box.
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::transparent);
    label_->setPalette(palette);
    label_->show();
}

void AccessibleAnnouncer::announce(const QString& text) {
    // The text goes in first, so a reader that answers an event by asking for the label's name
    // gets the new one.
    label_->setText(text);
    QAccessibleEvent nameChanged(label_, QAccessible::NameChanged);
    notify_(&nameChanged);
    QAccessibleEvent alert(label_, QAccessible::Alert);
    notify_(&alert);
}

}  // namespace novra
