// A program shaped as the application's `main`: the application object on main's stack and the
// background-work shutdown made right after it. It quits while a reading on the shared pool is still
// running and then checks, where the application object is about to go, that the reading has ended and
// that a value posted to the main thread after the quit is dropped. Prints "ok" and exits 0 when both
// hold; otherwise prints what went wrong and exits 1.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stop_token>
#include <thread>

#include "app/ui/tasks/background_work_shutdown.h"
#include "app/ui/tasks/post_to_main_thread.h"
#include "app/ui/tasks/run_cancellable_detached.h"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    QCoreApplication application(argc, argv);
    QObject receiver;
    std::atomic<bool> readingStarted{false};
    std::atomic<bool> readingEnded{false};
    bool completionRan = false;
    {
        const novra::BackgroundWorkShutdown backgroundWork(application);
        novra::runCancellableDetached(
            novra::TaskPriority::userInitiated, {}, &receiver,
            [&](std::stop_token token) {
                readingStarted = true;
                while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
                // The read in hand takes a moment longer to finish, then its value goes back.
                std::this_thread::sleep_for(200ms);
                readingEnded = true;
                return 1;
            },
            [&](int) { completionRan = true; });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &application, [&] {
            if (readingStarted) QCoreApplication::quit();
        });
        poll.start(1);
        QCoreApplication::exec();
    }
    if (!readingEnded) {
        std::puts("a reading was still running when the application object was about to go");
        return 1;
    }
    // A thread of its own (as a removal run is) hands a value back after the quit.
    bool latePostRan = false;
    std::thread([&] {
        novra::postToMainThread(QPointer<QObject>(&receiver), [&](QObject&) { latePostRan = true; });
    }).join();
    QCoreApplication::sendPostedEvents();
    if (completionRan || latePostRan) {
        std::puts("a value reached the main thread after the quit");
        return 1;
    }
    std::puts("ok");
    return 0;
}
