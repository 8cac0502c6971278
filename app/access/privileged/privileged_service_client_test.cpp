/*
 * Drives the client against fakes: a settable status, a registrar that records its calls, and a
 * real Unix socket served by a thread of the test process. The fixture hands the same status and
 * registrar objects to each client it builds, so a test changes them through the fixture and the
 * next call sees it. Tests of the exchange start a FakeHelper first and assert that it is bound,
 * since otherwise the client would fail for a reason the test does not mean to examine.
 */
#include "app/access/privileged/privileged_service_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "shared/privileged/message_exchange.h"
#include "shared/privileged/privileged_message_coding.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using Availability = PrivilegedServiceClient::Availability;
using PrivilegedError = PrivilegedServiceClient::PrivilegedError;

// The value is public and read on each call, so a test can change it between two calls of the
// client.
class FakeStatus final : public HelperServiceStatusSource {
public:
    HelperServiceStatus status() const override { return value; }
    HelperServiceStatus value = HelperServiceStatus::enabled;
};

class FakeRegistrar final : public HelperRegistrar {
public:
    std::optional<RegistrationFailure> registerHelper() override {
        ++calls;
        // Only a successful step moves the shared status to `afterwards`, as a real setup would
        // change what the next status read finds. Without a `status` set, just the call is
        // counted.
        if (!failure && status) status->value = afterwards;
        return failure;
    }
    std::shared_ptr<FakeStatus> status;
    HelperServiceStatus afterwards = HelperServiceStatus::enabled;
    std::optional<RegistrationFailure> failure;
    int calls = 0;
};

// A stand-in for the helper's socket: accepts one connection, takes its request, then answers `reply`,
// closes without a word (no reply), or keeps the connection open and silent until the test ends.
class FakeHelper {
public:
    enum class Behaviour { answer, close, staySilent };

    // Binding and listening happen in the calling thread, so a client may connect as soon as the
    // constructor returns: the backlog holds the connection until the thread accepts it.
    FakeHelper(const std::string& path, Behaviour behaviour, std::string reply = {}) {
        listening_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field; the zeroed address supplies the terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = ::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listening_.get(), 4) == 0;
        // Started in the constructor's body, after the members are initialised, because the thread
        // uses listening_, release_ and request_ through `this`. The object must therefore stay
        // where it is until the destructor has joined the thread.
        thread_ = std::thread([this, behaviour, reply = std::move(reply)] {
            UniqueFd connection(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            // Reached without a connection when the destructor shuts the listening socket down
            // before a client came.
            if (!connection.valid()) return;
            // Far beyond what a working exchange takes; it only keeps a broken test from hanging
            // for good.
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            request_ = readMessage(connection.get(), 4096, deadline).bytes;
            if (behaviour == Behaviour::answer) writeMessage(connection.get(), reply, deadline);
            // The connection is local to the thread, so waiting here holds it open. The close
            // behaviour needs no branch of its own: the function simply ends and the connection
            // goes with it.
            if (behaviour == Behaviour::staySilent) release_.get_future().wait();
        });
    }
    ~FakeHelper() {
        // Must come before the join, or a silent helper would wait on its promise for ever and the
        // join with it.
        release_.set_value();
        ::shutdown(listening_.get(), SHUT_RDWR);  // ends an accept that never came
        thread_.join();
    }
    bool bound() const { return bound_; }
    // The request it received; read after the call returned.
    const std::string& request() const { return request_; }

private:
    UniqueFd listening_;
    bool bound_ = false;
    std::promise<void> release_;
    std::thread thread_;
    std::string request_;
};

class PrivilegedServiceClientTest : public ::testing::Test {
protected:
    // The fake listens in this same process, so its peer user is the test's own effective user;
    // expecting that one instead of root lets the tests run from an ordinary account.
    PrivilegedServiceClient client(std::chrono::milliseconds deadline = 30s, uid_t serverUid = ::geteuid()) {
        return PrivilegedServiceClient(status_, registrar_,
                                       {.socketPath = socketPath(),
                                        .serverUid = serverUid,
                                        .deadline = deadline,
                                        .applicationFolder = dir_.path()});
    }
    std::string socketPath() const { return dir_ / "privileged.sock"; }

    test::TempDir dir_;
    std::shared_ptr<FakeStatus> status_ = std::make_shared<FakeStatus>();
    std::shared_ptr<FakeRegistrar> registrar_ = std::make_shared<FakeRegistrar>();
};

TEST_F(PrivilegedServiceClientTest, AvailabilityFollowsTheServiceStatus) {
    const std::pair<HelperServiceStatus, Availability> cases[] = {
        {HelperServiceStatus::notRegistered, Availability::notInstalled},
        {HelperServiceStatus::enabled, Availability::ready},
        {HelperServiceStatus::requiresApproval, Availability::requiresApproval},
        {HelperServiceStatus::notFound, Availability::unavailable},
        {HelperServiceStatus::unknown, Availability::unavailable},
    };
    for (const auto& [status, availability] : cases) {
        status_->value = status;
        EXPECT_EQ(client().availability(), availability) << statusName(status);
    }
}

TEST_F(PrivilegedServiceClientTest, RunSendsTheOperationAndMapsTheReply) {
    struct Case {
        const char* reply;
        std::optional<PrivilegedError> expected;
    };
    // The cases cover a success whose message is ignored, a failure with and without a message,
    // and a `success` of the wrong type, which counts as an unreadable answer rather than as a
    // failed operation.
    const Case cases[] = {
        {R"({"success":true,"message":"Cache de DNS limpo."})", std::nullopt},
        {R"({"success":false,"message":"a ferramenta terminou com código 1"})",
         PrivilegedError::operationFailed("a ferramenta terminou com código 1")},
        {R"({"success":false})", PrivilegedError::operationFailed("the operation failed")},
        {R"({"success":"maybe"})", PrivilegedError::connection("The helper's answer could not be read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ::unlink(socketPath().c_str());
        // Declared outside the inner block because the helper, and the string it returns by
        // reference, end with that block. The helper stores the request before it answers, so it
        // is filled once run() has returned.
        std::string request;
        {
            FakeHelper helper(socketPath(), FakeHelper::Behaviour::answer, c.reply);
            ASSERT_TRUE(helper.bound());
            EXPECT_EQ(client().run(PrivilegedOperation::flushDNS), c.expected);
            request = helper.request();
        }
        // Pins the name that travels over the socket: flushDNS must be sent as "dns.flush",
        // whatever the enumerator is called.
        EXPECT_EQ(decodeRequest(request),
                  (PrivilegedRequest{PrivilegedRequest::Method::performMaintenance, "dns.flush"}));
    }
}

TEST_F(PrivilegedServiceClientTest, ConnectionFailuresEndTheCallWithTheirReason) {
    struct Case {
        const char* name;
        FakeHelper::Behaviour behaviour;
        std::chrono::milliseconds deadline;
        std::string detail;
    };
    const Case cases[] = {
        {"closed without an answer", FakeHelper::Behaviour::close, 30s,
         "The helper closed the connection without answering."},
        // The connection stays open: only the client's own deadline ends the call.
        {"silent", FakeHelper::Behaviour::staySilent, 200ms, "The helper did not answer in time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(socketPath().c_str());
        FakeHelper helper(socketPath(), c.behaviour);
        ASSERT_TRUE(helper.bound());
        EXPECT_EQ(client(c.deadline).run(PrivilegedOperation::purgeMemory),
                  PrivilegedError::connection(c.detail));
    }
    ::unlink(socketPath().c_str());
    // With the socket file removed, connecting fails with ENOENT. The removal matters: a file left
    // behind by a closed listener would refuse the connection and give another error text.
    EXPECT_EQ(client().run(PrivilegedOperation::purgeMemory),
              PrivilegedError::connection(std::strerror(ENOENT)));
}

TEST_F(PrivilegedServiceClientTest, AHelperNotRunningAsTheExpectedUserIsNotSentTheRequest) {
    FakeHelper helper(socketPath(), FakeHelper::Behaviour::answer, R"({"success":true})");
    ASSERT_TRUE(helper.bound());
    // Expecting the next user id makes a working helper look like a foreign one. Its prepared
    // reply is a success, so the error can only come from the check of the peer.
    EXPECT_EQ(client(30s, ::geteuid() + 1).run(PrivilegedOperation::purgeMemory),
              PrivilegedError::connection("The helper does not run as root."));
}

TEST_F(PrivilegedServiceClientTest, RunWithoutAReadyHelperFailsAtOnceWithoutConnecting) {
    FakeHelper helper(socketPath(), FakeHelper::Behaviour::answer, R"({"success":true})");
    ASSERT_TRUE(helper.bound());
    // Goes through each status except enabled. A helper is listening and would answer with
    // success, so notReady shows that the call stopped before the exchange.
    for (HelperServiceStatus status :
         {HelperServiceStatus::notRegistered, HelperServiceStatus::requiresApproval,
          HelperServiceStatus::notFound, HelperServiceStatus::unknown}) {
        status_->value = status;
        const auto error = client().run(PrivilegedOperation::purgeMemory);
        EXPECT_EQ(error, PrivilegedError::notReady()) << statusName(status);
        EXPECT_EQ(error->description(), "The administrative helper is not installed.");
    }
    EXPECT_TRUE(helper.request().empty());
}

TEST_F(PrivilegedServiceClientTest, ErrorsDescribeThemselves) {
    EXPECT_EQ(PrivilegedError::connection("Connection refused").description(),
              "Couldn't connect to the helper: Connection refused");
    EXPECT_EQ(PrivilegedError::operationFailed("operação desconhecida").description(),
              "operação desconhecida");
}

TEST_F(PrivilegedServiceClientTest, RegisteringRunsTheSetupStepThenReadsTheAvailabilityAfresh) {
    status_->value = HelperServiceStatus::notRegistered;
    registrar_->status = status_;
    // Differs from both the starting status and the default, so the result can only come from a
    // read made after the step.
    registrar_->afterwards = HelperServiceStatus::requiresApproval;
    EXPECT_EQ(std::get<Availability>(client().registerHelper()), Availability::requiresApproval);

    registrar_->failure = RegistrationFailure{"pkexec", 126, "The request was dismissed."};
    EXPECT_EQ(std::get<PrivilegedError>(client().registerHelper()),
              PrivilegedError::connection("pkexec 126: The request was dismissed."));
    // The failed attempt counts too: the registrar was asked once per call, with no retry.
    EXPECT_EQ(registrar_->calls, 2);
}

TEST_F(PrivilegedServiceClientTest, TheDiagnosisNamesTheStatusTheInstalledFilesAndTheApplicationFolder) {
    status_->value = HelperServiceStatus::unknown;
    // With nothing installed both files read AUSENTE, and the status appears under its own name
    // although the availability would only say unavailable.
    EXPECT_EQ(client().diagnosis(), "status: unknown\nplist: AUSENTE\nhelper: AUSENTE\napp: " + dir_.path());

    std::filesystem::create_directories(dir_ / "lib/systemd/system");
    std::filesystem::create_directories(dir_ / "libexec/novra");
    std::ofstream(dir_ / "lib/systemd/system/novra-privileged.socket") << "[Socket]\n";
    // An empty file is enough, since the diagnosis tests for a regular file and not for its
    // content or its execute permission.
    std::ofstream(dir_ / "libexec/novra/novra-privileged-service") << "";
    status_->value = HelperServiceStatus::requiresApproval;
    EXPECT_EQ(client().diagnosis(),
              "status: requiresApproval\nplist: presente\nhelper: presente\napp: " + dir_.path());
}

}  // namespace
}  // namespace novra
