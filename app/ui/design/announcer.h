#pragma once
// Announcements to assistive technologies ("Cleanup complete"): screens call `announce` on the
// `Announcer` they are given. `AccessibleAnnouncer` writes the text into an accessible status label
// and raises the accessibility events a screen reader speaks; `RecordingAnnouncer` keeps the texts for
// tests.

#include <QLabel>
#include <functional>

class QAccessibleEvent;
#include <QString>
#include <QStringList>

namespace novra {

class Announcer {
public:
    virtual ~Announcer() = default;
    // Speaks `text` (already localized) once.
    virtual void announce(const QString& text) = 0;
};

// The status label of a window (object name "announcer"), kept out of sight: one pixel, no text colour
// change on screen. Each announcement replaces its text and raises a name change and an alert, also
// when the same text comes twice.
class AccessibleAnnouncer : public Announcer {
public:
    // `notify` delivers the events (the accessibility framework unless a test records them).
    explicit AccessibleAnnouncer(QWidget* window, std::function<void(QAccessibleEvent*)> notify = {});
    void announce(const QString& text) override;
    QLabel* statusLabel() const { return label_; }

private:
    QLabel* label_;
    std::function<void(QAccessibleEvent*)> notify_;
};

class RecordingAnnouncer : public Announcer {
public:
    void announce(const QString& text) override { announcements.append(text); }
    QStringList announcements;
};

}  // namespace novra
