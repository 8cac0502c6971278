/*
 * Turns two slow helper calls, registration and running an operation, into state that an interface
 * can observe. Both follow one path: return if a call of that kind is pending, mark it pending,
 * emit `changed`, hand the blocking call to a detached task, then clear the mark in the completion
 * callback, store the outcome and emit again. The two marks are independent, so a registration and
 * a run may overlap; they share the toast, where the later outcome replaces the earlier.
 */
#include "app/features/maintenance/admin/model/admin_tasks_view_model.h"

#include "app/access/feedback/feedback_sounds.h"
#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

using PrivilegedError = PrivilegedServiceClient::PrivilegedError;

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
    // Set before the task starts, so a second press made while the answer is pending stops at the
    // guard above.
    installing_ = true;
    emit changed();
    // A helper call can block for as long as the client's deadline: the blocking-call lane, not a worker.
    runCancellableDetached(
        TaskPriority::blockingCall, {}, this,
        [client = services_.client](std::stop_token) { return client->registerHelper(); },
        [this](std::variant<Availability, PrivilegedError> result) {
            installing_ = false;
            if (const auto* error = std::get_if<PrivilegedError>(&result)) {
                // The availability stays as it was: nothing is known to have changed.
                setToast(QString::fromStdString(error->description()));
                play(SystemSound::failed);
                emit changed();
                return;
            }
            const Availability availability = std::get<Availability>(result);
            availability_ = availability;
            // A registration that succeeded can still leave the helper waiting for approval, so
            // the message depends on the availability just returned. Neither case plays a sound.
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
    // The id is copied here and the lambdas capture copies of the operation and the title, so
    // `task` need not outlive this call.
    runningID_ = task.id;
    emit changed();
    play(SystemSound::started);
    runCancellableDetached(
        TaskPriority::blockingCall, {}, this,
        [client = services_.client, operation = task.operation](std::stop_token) {
            return client->run(operation);
        },
        [this, title = task.title](std::optional<PrivilegedError> error) {
            // Cleared before `changed` goes out, so a slot reacting to that signal can already
            // start the next run.
            runningID_.reset();
            if (error) {
                setToast(QString::fromStdString(error->description()));
                play(SystemSound::failed);
            } else {
                // The helper's own sentence is not shown: the task's title says what was done.
                setToast(localizedText("%@ — completed.", {title}));
                play(SystemSound::succeeded);
            }
            emit changed();
        });
}

// Does not emit: the callers emit `changed` once after setting all fields, so one outcome gives
// one signal.
void AdminTasksViewModel::setToast(QString value) { toast_ = std::move(value); }

void AdminTasksViewModel::play(SystemSound sound) {
    playFeedbackSound(sound, services_.sounds, services_.preferences);
}

}  // namespace novra
