#pragma once
// Starts one removal run of a maintenance screen on a thread of its own, registered with the
// application's removal runs so that a quit waits for the item in hand, and hands the run's value back
// to its screen's model on the main thread. A model that is gone by then drops the value: what the
// run did stays done, with its history.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <exception>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "app/ui/tasks/removal_runs.h"
#include "platform/log/logger.h"

namespace novra {

// Runs `work(token)` (a value of `Result` out, removals through one coordinator inside) with `stop`'s
// token and calls `done(value)` on the main thread while `receiver` exists. A run that throws is
// logged and hands back `failed`: by default a value-initialised `Result`, whose flags then say nothing
// was done.
template <class Result, class Work, class Done>
void startRemovalThread(RemovalRuns& runs, std::stop_source stop, QObject* receiver, Work work, Done done,
                        Result failed = Result{}) {
    auto registration = std::make_shared<RemovalRuns::Run>(runs.begin(stop));
    std::thread([stop, registration, work = std::move(work), done = std::move(done), failed = std::move(failed),
                 guard = QPointer<QObject>(receiver)]() mutable {
        Result result{};
        try {
            result = work(stop.get_token());
        } catch (const std::exception& error) {
            // Removals report through outcomes; reaching here means the run could not even start.
            static const Logger logger("com.novra.app", "maintenance");
            logger.fault(std::string("Removal run failed: ") + error.what());
            result = std::move(failed);
        }
        // Every item is handled and recorded: a quit need not wait for the report.
        registration->finish();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), done = std::move(done), result = std::move(result)]() mutable {
                if (guard) done(std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace novra
