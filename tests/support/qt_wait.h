#pragma once
// For tests of Qt code: runs the event loop until a condition holds, so queued calls, timers and
// sockets get their turn. The deadline only keeps a broken test from hanging; no test measures time.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace novra::test {

// Processes events until `done()` is true or 20 s have passed; returns `done()`.
inline bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        if (!done()) QThread::msleep(1);
    }
    return done();
}

}  // namespace novra::test
