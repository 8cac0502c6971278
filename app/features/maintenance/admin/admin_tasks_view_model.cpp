#include "app/features/maintenance/admin/admin_tasks_view_model.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <thread>

#include "app/access/feedback/feedback_sounds.h"
#include "app/shell/design/localized_text.h"

namespace novra {
namespace {

using PrivilegedError = PrivilegedServiceClient::PrivilegedError;

// Runs `work` on a thread of its own (a helper call can block for as long as the client's deadline, so
// it does not hold a worker of the shared pool) and hands its value to `done` on the main thread while
// `receiver` exists.
template <class Work, class Done>
void runOnOwnThread(QObject* receiver, Work work, Done done) {
    std::thread([guard = QPointer<QObject>(receiver), work = std::move(work),
                 done = std::move(done)]() mutable {
        auto value = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), done = std::move(done), value = std::move(value)]() mutable {
                if (guard) done(std::move(value));
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace

AdminTasksViewModel::AdminTasksViewModel(AdminServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), tasks_(defaultAdminTasks()) {}

void AdminTasksViewModel::setAvailability(Availability availability) {
    if (availability_ == availability) return;
    availability_ = availability;
    emit changed();
}

void AdminTasksViewModel::installHelper() {
    if (installing_) return;
    installing_ = true;
    emit changed();
    runOnOwnThread(
        this, [client = services_.client] { return client->registerHelper(); },
        [this](std::variant<Availability, PrivilegedError> result) {
            installing_ = false;
            if (const auto* error = std::get_if<PrivilegedError>(&result)) {
                // The availability stays as it was: nothing is known to have changed.
                setToast(QString::fromStdString(error->description()));
                play(SystemSound::basso);
                emit changed();
                return;
            }
            const Availability availability = std::get<Availability>(result);
            availability_ = availability;
            setToast(
                availability == Availability::requiresApproval
                    ? localizedText("Approve the helper in Settings ▸ General ▸ Login Items & Extensions, "
                                    "then come back.")
                    : localizedText("Administrative helper installed."));
            emit changed();
        });
}

void AdminTasksViewModel::run(const AdminTask& task) {
    if (runningID_) return;
    runningID_ = task.id;
    emit changed();
    play(SystemSound::tink);
    runOnOwnThread(
        this, [client = services_.client, operation = task.operation] { return client->run(operation); },
        [this, title = task.title](std::optional<PrivilegedError> error) {
            runningID_.reset();
            if (error) {
                setToast(QString::fromStdString(error->description()));
                play(SystemSound::basso);
            } else {
                // The helper's own sentence is not shown: the task's title says what was done.
                setToast(localizedText("%@ — completed.", {title}));
                play(SystemSound::glass);
            }
            emit changed();
        });
}

void AdminTasksViewModel::setToast(QString value) { toast_ = std::move(value); }

void AdminTasksViewModel::play(SystemSound sound) {
    playFeedbackSound(sound, services_.sounds, services_.preferences);
}

}  // namespace novra
