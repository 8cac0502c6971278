#pragma once
// The view model of the administrative operations that run as root in the privileged helper: the
// helper's availability as last read, the task being run and the last message for the user. It
// registers the helper and runs one task at a time; each control that offers a task owns its own.
// Main thread only; the helper calls themselves run in the blocking-call lane (a thread of their own each).

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/access/privileged/privileged_service_client.h"
#include "app/features/maintenance/admin/model/admin_task.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// What the administrative screens need of the application; the references outlive every model.
struct AdminServices {
    std::shared_ptr<const PrivilegedServiceClient> client;
    SoundPlayer& sounds;
    const PreferenceStore& preferences;
};

class AdminTasksViewModel : public QObject {
    Q_OBJECT
public:
    using Availability = PrivilegedServiceClient::Availability;

    explicit AdminTasksViewModel(AdminServices services, QObject* parent = nullptr);

    // unavailable until the owner stores what it read from the client.
    Availability availability() const { return availability_; }
    void setAvailability(Availability availability);
    // The id of the task whose run is in progress.
    const std::optional<std::string>& runningID() const { return runningID_; }
    // The last message for the user; replaced by the next one, never cleared.
    const std::optional<QString>& toast() const { return toast_; }
    // True while the registration started by `installHelper` has not returned.
    bool isInstalling() const { return installing_; }
    const std::vector<AdminTask>& tasks() const { return tasks_; }
    const PrivilegedServiceClient& client() const { return *services_.client; }

    // Registers the helper (an administrator authenticates) off the main thread. On success stores the
    // availability read right after and says what comes next; on failure shows the error with Basso.
    // Ignored while a registration is in progress.
    void installHelper();
    // Runs `task` in the helper with Tink, then reports "<title> — completed." with Glass or the error
    // with Basso. Ignored while any task runs. Returns at once.
    void run(const AdminTask& task);

signals:
    // Any of availability, runningID, toast or isInstalling really changed.
    void changed();

private:
    void setToast(QString text);
    void play(SystemSound sound);

    AdminServices services_;
    Availability availability_ = Availability::unavailable;
    std::optional<std::string> runningID_;
    std::optional<QString> toast_;
    bool installing_ = false;
    const std::vector<AdminTask>& tasks_;
};

}  // namespace novra
