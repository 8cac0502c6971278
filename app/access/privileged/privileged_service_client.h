#pragma once
// The application's side of the privileged helper: whether it is registered and usable, its
// registration, a short diagnosis for support, and one maintenance operation per call over a fresh
// connection to its socket. Holds no state between calls.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/access/privileged/helper_registrar.h"
#include "app/access/privileged/helper_service_status.h"
#include "shared/privileged/privileged_operation.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {

class PrivilegedServiceClient {
public:
    enum class Availability { unavailable, notInstalled, requiresApproval, ready };

    class PrivilegedError {
    public:
        enum class Kind { connection, operationFailed, notReady };

        static PrivilegedError connection(std::string detail) {
            return {Kind::connection, std::move(detail)};
        }
        static PrivilegedError operationFailed(std::string message) {
            return {Kind::operationFailed, std::move(message)};
        }
        static PrivilegedError notReady() { return {Kind::notReady, {}}; }

        Kind kind() const { return kind_; }
        // The connection's detail or the helper's message; empty for notReady.
        const std::string& detail() const { return detail_; }
        // What the user is shown: "Couldn't connect to the helper: %@" with the detail, the helper's
        // message as it came, or "The administrative helper is not installed.".
        std::string description() const;

        bool operator==(const PrivilegedError&) const = default;

    private:
        PrivilegedError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
        Kind kind_;
        std::string detail_;
    };

    struct Options {
        std::string socketPath = std::string(PrivilegedServiceInfo::kSocketPath);
        // The helper must run as this user.
        uid_t serverUid = 0;
        // The whole exchange of `run` ends by then, answered or not.
        std::chrono::milliseconds deadline = PrivilegedServiceInfo::kClientDeadline;
        // Where the application is installed (the install prefix); the diagnosis looks below it.
        std::string applicationFolder;
    };

    // The running system: systemd's unit files, pkexec of the installed setup step, the helper's socket.
    PrivilegedServiceClient();
    PrivilegedServiceClient(std::shared_ptr<const HelperServiceStatusSource> status,
                            std::shared_ptr<HelperRegistrar> registrar, Options options);

    // notFound and unknown give unavailable, notRegistered gives notInstalled, requiresApproval and
    // enabled give requiresApproval and ready.
    Availability availability() const;

    // Four lines: "status: <name>", "plist: presente|AUSENTE" (the socket unit), "helper: presente|AUSENTE"
    // (the daemon's executable) and "app: <application folder>".
    std::string diagnosis() const;

    // Runs the setup step, then reads the availability afresh (it can still be requiresApproval). A failed
    // step gives connection with "<domain> <code>: <description>".
    std::variant<Availability, PrivilegedError> registerHelper() const;

    // Runs `operation` in the helper and blocks until exactly one of: its reply, a failure of the
    // connection, or the deadline. None on success. Without a ready helper, notReady and no connection.
    std::optional<PrivilegedError> run(PrivilegedOperation operation) const;

private:
    std::optional<PrivilegedError> exchange(PrivilegedOperation operation) const;

    std::shared_ptr<const HelperServiceStatusSource> status_;
    std::shared_ptr<HelperRegistrar> registrar_;
    Options options_;
};

}  // namespace novra
