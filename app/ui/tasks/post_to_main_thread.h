#pragma once
// The one way work done on another thread reaches an object of the main thread: a queued call that runs
// only while the object still exists. A closed screen's view model is gone by then, and the call is dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <mutex>
#include <utility>

namespace novra {

namespace detail {

// Owns the posting lock while posts are open (closeMainThreadPosts waits for a post under way); owns
// nothing once they are closed.
std::unique_lock<std::mutex> mainThreadPostPermit();

}  // namespace detail

// Closes the way back to the main thread for good: every later post is dropped. The main thread calls it
// (through shutDownBackgroundWork) before the application object goes, so work that ends late never posts
// to a destroyed application. Returns once no post is under way.
void closeMainThreadPosts();

// Calls `work(*receiver)` on the main thread, later, unless `receiver` is gone by then. Take the guard on
// the main thread (where the receiver lives and is destroyed) before handing it to the other thread. The
// call is posted to the application object, which outlives every receiver; without one, or once posts are
// closed, nothing runs.
template <class Receiver, class Work>
void postToMainThread(QPointer<Receiver> receiver, Work work) {
    const std::unique_lock<std::mutex> permit = detail::mainThreadPostPermit();
    if (!permit.owns_lock()) return;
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
