#pragma once
// For tests of screens that move: runs a screen's queued refresh without letting any animation step, and
// tells whether a move is being drawn and what a screen reader reads.

#include <QAbstractAnimation>
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <algorithm>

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

// Records the moves `screen` is drawing as `count` frames (at least 2) from start to end: every running
// animation under it is paused and set to the same share of its duration before each picture, so no
// frame waits on a clock. Saves "<name>-<n>.png" into `folder`; returns how many frames were saved
// (none when nothing moves).
inline int recordFrames(QWidget& screen, const QString& folder, const QString& name, int count = 5) {
    QList<QAbstractAnimation*> moves;
    for (QAbstractAnimation* move : screen.findChildren<QAbstractAnimation*>())
        if (move->state() == QAbstractAnimation::Running && move->duration() > 0) moves.append(move);
    if (moves.isEmpty()) return 0;
    for (QAbstractAnimation* move : moves) move->pause();
    QDir().mkpath(folder);
    count = std::max(count, 2);
    for (int frame = 0; frame < count; ++frame) {
        for (QAbstractAnimation* move : moves) move->setCurrentTime(move->duration() * frame / (count - 1));
        screen.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name).arg(frame)));
    }
    return count;
}

}  // namespace novra::test
