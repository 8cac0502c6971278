#pragma once
// For tests of screens that move: runs a screen's queued refresh without letting any animation step, and
// tells whether a move is being drawn and what a screen reader reads.

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/ui/design/motion.h"

namespace novra::test {

// Runs the calls queued for the next turn of the event loop (a screen's refresh), and nothing else: no
// timer fires, so no animation takes a step.
inline void runQueuedCalls() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

// Whether a picture of what `screen` showed before is being faded out over it.
inline bool drawsAMove(const QWidget& screen) {
    return screen.findChild<QWidget*>(QLatin1String(kMotionSnapshotName)) != nullptr;
}

// What assistive technologies read as the name of `widget`.
inline QString spokenName(QWidget* widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    return element ? element->text(QAccessible::Name) : QString();
}

}  // namespace novra::test
