#pragma once
// The one way work done on another thread reaches an object of the main thread: a queued call that runs
// only while the object still exists. A closed screen's view model is gone by then, and the call is dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <utility>

namespace novra {

// Calls `work(*receiver)` on the main thread, later, unless `receiver` is gone by then. Take the guard on
// the main thread (where the receiver lives and is destroyed) before handing it to the other thread. The
// call is posted to the application object, which outlives every receiver; without one nothing runs.
template <class Receiver, class Work>
void postToMainThread(QPointer<Receiver> receiver, Work work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [receiver = std::move(receiver), work = std::move(work)]() mutable {
            if (receiver) work(*receiver);
        },
        Qt::QueuedConnection);
}

}  // namespace novra
