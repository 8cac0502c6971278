/*
 * Carries out each request to the helper as a gate followed by one exchange. run() turns away a
 * helper that is not ready; exchange() then connects, checks who is listening, writes the request
 * and reads the reply, and each step that fails returns at once with its own error. Failures of
 * the transport or of the reply's format become connection errors, while a refusal the helper
 * reports itself becomes operationFailed. Registration goes through the registrar and ends by
 * asking the status source again.
 */
#include "app/access/privileged/privileged_service_client.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"
#include "platform/env/resource_paths.h"
#include "platform/fs/unique_fd.h"
#include "shared/privileged/message_exchange.h"
#include "shared/privileged/privileged_message_coding.h"

namespace novra {
namespace {

using Clock = std::chrono::steady_clock;
using PrivilegedError = PrivilegedServiceClient::PrivilegedError;

// Follows symbolic links and accepts only a regular file, so a folder or a dangling link at that
// path reads AUSENTE. The two words are fixed and do not pass through localized().
std::string presence(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? "presente" : "AUSENTE";
}

PrivilegedError connectionError(std::string_view englishDetail) {
    return PrivilegedError::connection(localized(englishDetail));
}

PrivilegedError connectionErrno(int error) { return PrivilegedError::connection(std::strerror(error)); }

}  // namespace

// Only the connection kind wraps its detail in a sentence; the helper's message is returned
// untouched because it is already meant for display.
std::string PrivilegedError::description() const {
    switch (kind_) {
        case Kind::connection:
            return localized("Couldn't connect to the helper: %@", {detail_});
        case Kind::operationFailed:
            return detail_;
        case Kind::notReady:
            return localized("The administrative helper is not installed.");
    }
    return detail_;
}

PrivilegedServiceClient::PrivilegedServiceClient()
    : PrivilegedServiceClient(std::make_shared<SystemdHelperStatus>(),
                              std::make_shared<PkexecHelperRegistrar>(),
                              Options{.applicationFolder = installPrefix()}) {}

PrivilegedServiceClient::PrivilegedServiceClient(std::shared_ptr<const HelperServiceStatusSource> status,
                                                 std::shared_ptr<HelperRegistrar> registrar, Options options)
    : status_(std::move(status)), registrar_(std::move(registrar)), options_(std::move(options)) {}

PrivilegedServiceClient::Availability PrivilegedServiceClient::availability() const {
    switch (status_->status()) {
        case HelperServiceStatus::notRegistered:
            return Availability::notInstalled;
        case HelperServiceStatus::enabled:
            return Availability::ready;
        case HelperServiceStatus::requiresApproval:
            return Availability::requiresApproval;
        case HelperServiceStatus::notFound:
        case HelperServiceStatus::unknown:
            return Availability::unavailable;
    }
    return Availability::unavailable;
}

std::string PrivilegedServiceClient::diagnosis() const {
    const std::string& app = options_.applicationFolder;
    const std::string unit = app + "/" + std::string(PrivilegedServiceInfo::kUnitFolder) + "/" +
                             std::string(PrivilegedServiceInfo::kSocketUnit);
    const std::string helper = app + "/" + std::string(PrivilegedServiceInfo::kHelperFolder) + "/" +
                               std::string(PrivilegedServiceInfo::kDaemonExecutableName);
    // Shows the raw status rather than the availability, which would merge notFound and unknown
    // into one value.
    return "status: " + std::string(statusName(status_->status())) + "\nplist: " + presence(unit) +
           "\nhelper: " + presence(helper) + "\napp: " + app;
}

std::variant<PrivilegedServiceClient::Availability, PrivilegedError> PrivilegedServiceClient::registerHelper()
    const {
    // A dismissed request, for example, gives "pkexec 126: " followed by the description. The
    // availability is not read in that case.
    if (const auto failure = registrar_->registerHelper()) {
        return PrivilegedError::connection(failure->domain + " " + std::to_string(failure->code) + ": " +
                                           failure->description);
    }
    return availability();
}

std::optional<PrivilegedError> PrivilegedServiceClient::run(PrivilegedOperation operation) const {
    if (availability() != Availability::ready) return PrivilegedError::notReady();
    return exchange(operation);
}

std::optional<PrivilegedError> PrivilegedServiceClient::exchange(PrivilegedOperation operation) const {
    // Taken once, before connecting, so writing and reading share one budget: with 200 ms, a write
    // that takes 50 ms leaves 150 ms for the reply.
    const auto deadline = Clock::now() + options_.deadline;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminator, which the copy below includes. With Linux's
    // 108-byte sun_path, 107 characters fit and 108 are refused.
    if (options_.socketPath.size() >= sizeof address.sun_path) return connectionErrno(ENAMETOOLONG);
    std::memcpy(address.sun_path, options_.socketPath.c_str(), options_.socketPath.size() + 1);

    // Non-blocking, so a helper whose backlog is full fails the call instead of holding it.
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) return connectionErrno(errno);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return connectionErrno(errno);
    }

    // The socket's owner could be anyone who managed to bind that path: only root is the helper.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials, so the peer cannot make them up. The comparison has
    // to stay ahead of writeMessage, or a process of another user would receive the request.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return connectionErrno(errno);
    }
    if (credentials.uid != options_.serverUid) return connectionError("The helper does not run as root.");

    const std::string request =
        encodeRequest({PrivilegedRequest::Method::performMaintenance, std::string(rawValue(operation))});
    if (const int error = writeMessage(socket.get(), request, deadline); error != 0) {
        // A timeout while writing gets the same wording as one while reading, instead of the
        // system's text for ETIMEDOUT.
        if (error == ETIMEDOUT) return connectionError("The helper did not answer in time.");
        return connectionErrno(error);
    }

    // kMaxReplyBytes bounds what a reply may occupy; a longer one is reported as unreadable, like
    // one that does not decode.
    const ReadMessage reply = readMessage(socket.get(), PrivilegedServiceInfo::kMaxReplyBytes, deadline);
    switch (reply.status) {
        case ReadMessage::Status::timedOut:
            return connectionError("The helper did not answer in time.");
        case ReadMessage::Status::failed:
            return connectionErrno(reply.error);
        case ReadMessage::Status::tooLarge:
            return connectionError("The helper's answer could not be read.");
        case ReadMessage::Status::complete:
            break;
    }
    // A read can complete with no bytes when the peer just closes. Testing this before decoding
    // keeps that case apart from a malformed reply.
    if (reply.bytes.empty()) return connectionError("The helper closed the connection without answering.");
    const auto result = decodeMaintenanceReply(reply.bytes);
    if (!result) return connectionError("The helper's answer could not be read.");
    // A message that comes with a success is dropped; one that comes with a failure is passed on,
    // with a general text in its place when there is none.
    if (result->success) return std::nullopt;
    return PrivilegedError::operationFailed(result->message ? *result->message
                                                            : localized("the operation failed"));
}

}  // namespace novra
