#pragma once
// For the administrative tests: the application's helper client over a settable service status, a
// recording registrar and a socket in a temporary folder, with sounds recorded and preferences in memory.

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/access/feedback/feedback_sounds.h"
#include "app/access/privileged/privileged_service_client.h"
#include "app/features/maintenance/admin/model/admin_tasks_view_model.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

class SettableHelperStatus final : public HelperServiceStatusSource {
public:
    HelperServiceStatus status() const override { return value; }
    HelperServiceStatus value = HelperServiceStatus::enabled;
};

// Succeeds and leaves the status at `afterwards`, or fails with `failure`.
class RecordingRegistrar final : public HelperRegistrar {
public:
    explicit RecordingRegistrar(std::shared_ptr<SettableHelperStatus> status) : status_(std::move(status)) {}
    std::optional<RegistrationFailure> registerHelper() override {
        ++calls;
        if (!failure) status_->value = afterwards;
        return failure;
    }
    HelperServiceStatus afterwards = HelperServiceStatus::enabled;
    std::optional<RegistrationFailure> failure;
    int calls = 0;

private:
    std::shared_ptr<SettableHelperStatus> status_;
};

struct AdminFixture {
    TempDir dir;
    std::shared_ptr<SettableHelperStatus> status = std::make_shared<SettableHelperStatus>();
    std::shared_ptr<RecordingRegistrar> registrar = std::make_shared<RecordingRegistrar>(status);
    RecordingSoundPlayer sounds;
    MemoryPreferenceStore preferences;

    std::string socketPath() const { return dir / "privileged.sock"; }

    // A client of the socket in `dir` that expects the helper to run as this test's user and gives up
    // after `deadline`.
    std::shared_ptr<const PrivilegedServiceClient> client(
        std::chrono::milliseconds deadline = std::chrono::seconds(30)) const {
        return std::make_shared<const PrivilegedServiceClient>(
            status, registrar,
            PrivilegedServiceClient::Options{.socketPath = socketPath(),
                                             .serverUid = ::geteuid(),
                                             .deadline = deadline,
                                             .applicationFolder = dir.path()});
    }
    AdminServices services(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        return {client(deadline), sounds, preferences};
    }
};

}  // namespace novra::test

// Failed comparisons show texts as text.
inline void PrintTo(const QString& text, std::ostream* stream) {
    *stream << '"' << text.toStdString() << '"';
}
