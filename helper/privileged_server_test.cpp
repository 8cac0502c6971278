#include "helper/privileged_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "helper/testing/fake_tool_records.h"
#include "shared/privileged/message_exchange.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using test::fakeToolRuns;

const std::string kFakeTool = NOVRA_FAKE_TOOL;

// Resolves symbolic links and relative parts, so the path can be compared with that of a running
// executable. When resolving fails, the path is returned as it came.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

const std::string kClient = canonical(NOVRA_TEST_CLIENT);

std::string performRequest(const std::string& operation) {
    return encodeRequest({PrivilegedRequest::Method::performMaintenance, operation});
}

// Serves a socket in a temporary folder with the stand-in tool, for one allowed client executable.
class PrivilegedServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the peer checks want root-owned executables: run as root";
    }
    void TearDown() override { stopServer(); }

    std::string socketPath() const { return dir_ / "privileged.sock"; }
    std::string record() const { return dir_ / "record.jsonl"; }
    // Puts the record file ahead of the given arguments, so fake({"exit", "0"}) runs the tool with
    // the record path, "exit" and "0".
    ToolCommand fake(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), record());
        return {kFakeTool, std::move(arguments)};
    }
    // Purging memory has two lines and the other operations one each, so a served purge leaves
    // exactly two runs in the record; the tests count on that number.
    CommandTable succeedingTable() const {
        return {{PrivilegedOperation::purgeMemory, {fake({"exit", "0"}), fake({"exit", "0"})}},
                {PrivilegedOperation::flushDNS, {fake({"exit", "0"})}},
                {PrivilegedOperation::refreshNetworkStack, {fake({"exit", "0"})}},
                {PrivilegedOperation::rebuildSpotlightIndex, {fake({"exit", "0"})}}};
    }

    // Binds the socket and builds the server; it accepts once `serve` is called (at once unless `deferred`).
    void startServer(const std::string& allowedClient, CommandTable table, ToolRunner::Limits limits = {},
                     bool deferred = false) {
        // A test may start several servers in turn. The old one has to be gone first, because its
        // thread and the objects it uses are replaced below; the old socket file has to go too, or
        // bind would fail with the address in use.
        stopServer();
        ::unlink(socketPath().c_str());
        UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and one byte less than its size is copied, so the path stays
        // terminated.
        std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // As long a queue as systemd gives the socket unit.
        ASSERT_EQ(::listen(listening.get(), SOMAXCONN), 0);
        // Built in the order of use: the service is handed the runner and the server the service,
        // both by reference, so each must outlive the next.
        runner_ = std::make_unique<ToolRunner>(std::set<std::string>{kFakeTool}, limits);
        service_ = std::make_unique<PrivilegedService>(*runner_, std::move(table));
        // These two fields are overwritten on every start, so a test sets `readDeadline_` and
        // `admitted_` and not the same fields of `options_`. The server takes its options here;
        // changing them later has no effect on it.
        options_.requestReadDeadline = readDeadline_;
        options_.admitted = admitted_;
        server_ = std::make_unique<PrivilegedServer>(std::move(listening), PeerVerifier(allowedClient),
                                                     *service_, options_);
        // A deferred server already listens, so clients can connect and write while the kernel
        // keeps them in the queue; nothing is accepted until the test calls `serve`.
        if (!deferred) serve();
    }
    void serve() {
        thread_ = std::thread([this] { server_->run(); });
    }

    // Does nothing without a server, so it can be called before the first start and again at
    // tear-down. The accept loop is stopped and joined before the server is destroyed, as its
    // thread still uses it; a deferred server may have no thread to join. The service and the
    // runner go last, in reverse order of building.
    void stopServer() {
        if (!server_) return;
        server_->stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        service_.reset();
        runner_.reset();
    }

    // Runs `client` against the socket; its output (see testing/test_client.cpp).
    std::string client(const std::vector<std::string>& arguments,
                       const std::string& program = kClient) const {
        std::vector<std::string> argv = {program, socketPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::runTool(argv, {}).output;
    }

    // The bytes travel in a file because a request here may contain a NUL or be 10 MB long, and
    // neither can be passed as a program argument. The file is truncated each time, so nothing of
    // an earlier request is left in it.
    std::string send(const std::string& bytes, const std::string& program = kClient) const {
        const std::string file = dir_ / "request";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        return client({"send", file}, program);
    }

    test::TempDir dir_;
    std::chrono::milliseconds readDeadline_ = 500ms;
    std::function<void()> admitted_;
    PrivilegedServer::Options options_;  // the limits and the hooks but the two above
    std::unique_ptr<ToolRunner> runner_;
    std::unique_ptr<PrivilegedService> service_;
    std::unique_ptr<PrivilegedServer> server_;
    std::thread thread_;
};

TEST_F(PrivilegedServerTest, TheAllowedClientGetsEachReply) {
    startServer(kClient, succeedingTable());
    // The last row shows that operation names are matched with their case, and that an unknown
    // name from an admitted client still gets a reply, where a malformed request is closed.
    const std::pair<std::string, MaintenanceResult> cases[] = {
        {"memory.purge", {true, "Pressão de memória liberada."}},
        {"dns.flush", {true, "Cache de DNS limpo."}},
        {"network.refresh", {true, "Pilha de rede atualizada."}},
        {"spotlight.reindex", {true, "Reindexação do Spotlight iniciada."}},
        {"MEMORY.PURGE", {false, "operação desconhecida"}},
    };
    for (const auto& [operation, expected] : cases) {
        SCOPED_TRACE(operation);
        const std::string output = send(performRequest(operation));
        ASSERT_TRUE(output.starts_with("reply ")) << output;
        // Skips the six characters of "reply " that the client prints ahead of the raw reply.
        EXPECT_EQ(decodeMaintenanceReply(output.substr(6)), expected);
    }
    const std::string version = send(encodeRequest({PrivilegedRequest::Method::helperVersion, ""}));
    ASSERT_TRUE(version.starts_with("reply ")) << version;
    EXPECT_EQ(decodeVersionReply(version.substr(6)), "1.0");
}

TEST_F(PrivilegedServerTest, TheApplicationsClientGetsSuccessAndTheHelpersFailureSentence) {
    CommandTable table = succeedingTable();
    // Replaces the succeeding line by one that exits with 3, the number the client must then find
    // in the helper's sentence.
    table[PrivilegedOperation::flushDNS] = {fake({"exit", "3"})};
    startServer(kClient, std::move(table));
    EXPECT_EQ(client({"run", "memory.purge"}), "ok");
    EXPECT_EQ(client({"run", "dns.flush"}), "error a ferramenta terminou com código 3");
}

TEST_F(PrivilegedServerTest, RefusedPeersAndBadRequestsAreClosedUnansweredAndRunNothing) {
    // A valid request padded with blanks to 10 MB: only the size cap keeps it from running a tool.
    const std::string flood = performRequest("memory.purge").insert(1, std::string(10 * 1024 * 1024, ' '));
    const std::string valid = performRequest("memory.purge");
    const std::string writableCopy = dir_ / "group-writable-client";
    const std::string foreignCopy = dir_ / "foreign-client";
    const std::string goodCopy = dir_ / "root-client";
    // Each copy differs from a good one in a single respect: the first has the group's write bit
    // (0775), the second an owner other than root, the third neither. The mode is set explicitly,
    // so it depends neither on the source file nor on the umask.
    for (const auto& [copy, mode, owner] :
         {std::tuple{writableCopy, 0775, 0}, std::tuple{foreignCopy, 0755, 65534},
          std::tuple{goodCopy, 0755, 0}}) {
        std::filesystem::copy_file(kClient, copy);
        ASSERT_EQ(::chown(copy.c_str(), static_cast<uid_t>(owner), 0), 0);
        ASSERT_EQ(::chmod(copy.c_str(), static_cast<mode_t>(mode)), 0);
    }

    struct Case {
        const char* name;
        std::string allowed;  // the client the server is built for
        std::string program;  // the client that connects
        std::string request;
        bool answered;
    };
    // The allowed and the connecting client are the same in all rows but "another client than the
    // allowed one", so the other refusals come from the request itself or from the file's mode or
    // owner. The last row shows that a copy as such is no reason to refuse.
    const Case cases[] = {
        {"garbage", kClient, kClient, "not json {", false},
        {"10 MB", kClient, kClient, flood, false},
        {"an empty request", kClient, kClient, "", false},
        {"a NUL and garbage after the request", kClient, kClient, valid + std::string(1, '\0') + "garbage",
         false},
        {"a request with a non-text operation", kClient, kClient,
         R"({"method":"performMaintenance","operation":1})", false},
        {"an allowed client writable by its group", writableCopy, writableCopy, valid, false},
        {"an allowed client not owned by root", foreignCopy, foreignCopy, valid, false},
        {"another client than the allowed one", goodCopy, kClient, valid, false},
        {"a root-owned copy allowed by its own path", goodCopy, goodCopy, valid, true},
    };
    // Each case gets a fresh server and no record file, so the runs counted below belong to this
    // case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(record().c_str());
        startServer(c.allowed, succeedingTable());
        const std::string output = send(c.request, c.program);
        if (c.answered) {
            EXPECT_TRUE(output.starts_with("reply ")) << output;
            // Two runs, one for each line of the purge.
            EXPECT_EQ(fakeToolRuns(record()).size(), 2u);
        } else {
            EXPECT_EQ(output, "closed");
            EXPECT_TRUE(fakeToolRuns(record()).empty());
        }
    }
}

TEST_F(PrivilegedServerTest, ASilentPeerIsClosedAtTheReadDeadline) {
    startServer(kClient, succeedingTable());
    // The client sends nothing, so only the fixture's read deadline of 500 ms can end the
    // connection.
    EXPECT_EQ(client({"silent"}), "closed");
}

TEST_F(PrivilegedServerTest, AnotherExecutableIsClosedWithoutItsRequestBeingRead) {
    startServer(kClient, succeedingTable(), {}, /*deferred=*/true);
    // Here the test process itself is the peer, and its executable is not the allowed client.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    // Succeeds although nobody accepts yet: the socket is listening, so the kernel completes the
    // connection and queues it.
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Queued before the server accepts, so it is there to be read (or not) when the server decides.
    ASSERT_EQ(writeMessage(fd.get(), performRequest("memory.purge"), deadline), 0);
    serve();
    const ReadMessage reply = readMessage(fd.get(), 1 << 20, deadline);
    // A Unix socket closed with bytes still unread resets its peer; one whose bytes were read just ends.
    EXPECT_EQ(reply.status, ReadMessage::Status::failed);
    // The reset is the evidence that the request was left unread; a plain end of the stream would
    // mean that the server had read it before refusing.
    EXPECT_EQ(reply.error, ECONNRESET);
    EXPECT_TRUE(reply.bytes.empty());
    EXPECT_TRUE(fakeToolRuns(record()).empty());
}

// Starts the test client with `arguments` and traces it once `attach` returns: the client waits for the
// end of its standard input before it sends (and, but in "send-late" mode, before it connects). Its
// output, or none when it could not be started or traced.
std::optional<std::string> runTraced(std::vector<std::string> arguments,
                                     const std::function<void()>& attach) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the pipe ends themselves; it gets just the two
    // duplicated onto its standard streams. If it held the writing end of its own input, it would
    // never see that input end.
    if (::pipe2(in, O_CLOEXEC) != 0) return std::nullopt;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    // The pointers refer to the strings of `arguments`, which was taken by value and so stays in
    // place until the function returns.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* const environment[] = {nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return std::nullopt;
    }

    // The order is what the tests rest on: wait for the wanted moment, start tracing, and only
    // then close the input. Closed earlier, the client could send its request before it was
    // traced.
    attach();
    // Seizing attaches without stopping the client. The tracer is the calling thread, so the
    // waiting and continuing below must happen on this thread too.
    const bool traced = ::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0;
    ::close(in[1]);
    std::string output;
    char buffer[4096];
    // The parent's copy of the writing end is closed, so reading ends once the client no longer
    // holds its output open.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // A traced process stops when a signal arrives. The loop hands the signal on and lets the
    // client run, until it has exited or was killed and is thereby reaped.
    for (int status = 0; ::waitpid(pid, &status, 0) == pid;) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        ::ptrace(PTRACE_CONT, pid, nullptr, WIFSTOPPED(status) ? WSTOPSIG(status) : 0);
    }
    // Checked only after the client was reaped, so a failed attach leaves no child behind. The
    // empty result differs from "closed", so a system that forbids tracing fails the test instead
    // of passing it.
    if (!traced) return std::nullopt;
    return output;
}

TEST_F(PrivilegedServerTest, AClientTracedBeforeItConnectsIsClosedWithoutAReply) {
    startServer(kClient, succeedingTable());
    const std::string file = dir_ / "request";
    std::ofstream(file) << performRequest("memory.purge");

    // Nothing to wait for: in this mode the client connects only after its input has ended, and by
    // then it is already traced.
    EXPECT_EQ(runTraced({kClient, socketPath(), "send", file}, [] {}), "closed");
    EXPECT_TRUE(fakeToolRuns(record()).empty());
}

TEST_F(PrivilegedServerTest, AClientTracedAfterItWasAdmittedIsClosedOnceItsRequestIsRead) {
    std::promise<void> admitted;
    // A promise can be fulfilled just once, which is enough for the single connection made here.
    admitted_ = [&admitted] { admitted.set_value(); };
    readDeadline_ = 30s;  // the request comes only after the test attached
    startServer(kClient, succeedingTable());
    const std::string file = dir_ / "request";
    std::ofstream(file) << performRequest("memory.purge");

    // Tracing starts after the first check of the peer and before the request is sent, so only the
    // check after reading can refuse this client.
    EXPECT_EQ(
        runTraced({kClient, socketPath(), "send-late", file}, [&admitted] { admitted.get_future().wait(); }),
        "closed");
    EXPECT_TRUE(fakeToolRuns(record()).empty());
}

TEST_F(PrivilegedServerTest, AToolPastItsDeadlineIsAnsweredWithTheTimeOutAndLeavesNoZombie) {
    CommandTable table = succeedingTable();
    table[PrivilegedOperation::rebuildSpotlightIndex] = {fake({"sleep"})};
    // The tool is asked to terminate after 1 s. The grace of an hour ensures that it ends by that
    // request and not by being killed.
    startServer(kClient, std::move(table), {.deadline = 1s, .terminationGrace = 1h});

    const std::string output = send(performRequest("spotlight.reindex"));
    ASSERT_TRUE(output.starts_with("reply ")) << output;
    EXPECT_EQ(decodeMaintenanceReply(output.substr(6)),
              (MaintenanceResult{false, "a ferramenta não terminou em 1 s e foi interrompida"}));

    runner_->waitForStoppedTools();  // it ends on the request to terminate, long before the grace
    // On a busy machine the tool may be stopped before it has noted its start; either way this process,
    // the daemon's stand-in, is left with no child at all: the tool was reaped.
    EXPECT_LE(fakeToolRuns(record()).size(), 1u);
    siginfo_t info{};
    // With a child still running the call would return 0, and with a zombie it would report that
    // child; -1 with ECHILD means there is no child of either kind.
    EXPECT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the tool was not reaped";
}

TEST_F(PrivilegedServerTest, ASlowToolDoesNotHoldUpAnotherConnection) {
    CommandTable table = succeedingTable();
    table[PrivilegedOperation::refreshNetworkStack] = {fake({"sleep"})};
    // Both limits are an hour, so the sleeping tool ends only when the test signals it.
    startServer(kClient, std::move(table), {.deadline = 1h, .terminationGrace = 1h});

    auto slow = std::async(std::launch::async, [this] { return client({"run", "network.refresh"}); });
    while (fakeToolRuns(record()).empty()) std::this_thread::sleep_for(10ms);
    // Once the record has an entry the slow tool is known to be running, and the entry gives the
    // pid to signal later.
    const pid_t sleeper = fakeToolRuns(record())[0]["pid"].get<pid_t>();

    // Answered while the first connection is still waiting for its tool; a server working one
    // connection at a time would hang here.
    EXPECT_EQ(client({"run", "dns.flush"}), "ok");
    ASSERT_EQ(::kill(sleeper, SIGTERM), 0);
    // A tool killed by a signal is reported with the signal's number as its code, 15 for SIGTERM.
    EXPECT_EQ(slow.get(), "error a ferramenta terminou com código " + std::to_string(SIGTERM));
}

// The client connects itself in all three cases, so the first check passes each time; what differs
// is which process writes the bytes. The last case shows that a partly foreign request is refused
// as well.
TEST_F(PrivilegedServerTest, OnlyARequestWrittenWhollyByTheAdmittedProcessIsServed) {
    startServer(kClient, succeedingTable());
    const std::string file = dir_ / "request";
    std::ofstream(file) << performRequest("memory.purge");

    struct Case {
        const char* name;
        const char* mode;  // see testing/test_client.cpp
        bool answered;
    };
    const Case cases[] = {
        {"written by the client itself", "send", true},
        {"written by a child it forked after it connected", "send-from-child", false},
        {"half of it written by such a child", "send-half-from-child", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(record().c_str());
        const std::string output = client({c.mode, file});
        if (c.answered) {
            EXPECT_TRUE(output.starts_with("reply ")) << output;
            EXPECT_EQ(fakeToolRuns(record()).size(), 2u);
        } else {
            EXPECT_EQ(output, "closed");
            EXPECT_TRUE(fakeToolRuns(record()).empty());
        }
    }
}

// Accepts one connection on `listening` within 30 s and takes the descriptor sent on it; the connection
// itself is left in `channel`.
UniqueFd receivePassedDescriptor(int listening, UniqueFd& channel) {
    // Polling first puts a bound on the wait, as accept alone would block for good if the client
    // never came.
    pollfd entry{listening, POLLIN, 0};
    if (::poll(&entry, 1, 30'000) != 1) return {};
    channel.reset(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
    if (!channel.valid()) return {};
    // On a stream socket a descriptor must travel with at least one byte of ordinary data, hence
    // the one-byte buffer and the expected result of 1.
    char byte = 0;
    iovec data{&byte, 1};
    // Aligned so that the control header can be read in place; the size covers the header, one
    // descriptor and the padding.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // The flag sets close-on-exec as the descriptor arrives, so a client started at that moment by
    // another thread cannot inherit it.
    if (::recvmsg(channel.get(), &message, MSG_CMSG_CLOEXEC) != 1) return {};
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return {};
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    // From here the caller owns the received descriptor and closes it with the returned object.
    return UniqueFd(fd);
}

TEST_F(PrivilegedServerTest, AConnectionPassedToAnotherProcessIsClosedUnanswered) {
    startServer(kClient, succeedingTable());
    const std::string handOver = dir_ / "hand-over.sock";
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, handOver.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening.get(), 1), 0);

    // The allowed client connects and is admitted; this process, which is no allowed client, writes.
    auto passer = std::async(std::launch::async, [&] { return client({"pass", handOver}); });
    // Stays open until the answer is in, which keeps the admitted client alive while the server
    // judges the request; the refusal is then due to the writer and not to a vanished peer.
    UniqueFd channel;
    const UniqueFd passed = receivePassedDescriptor(listening.get(), channel);
    ASSERT_TRUE(passed.valid());
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    writeMessage(passed.get(), performRequest("memory.purge"), deadline);
    const ReadMessage reply = readMessage(passed.get(), 1 << 20, deadline);
    channel.reset();  // lets the client end

    // The connection may end or be reset, both count as closed; a timeout would mean that the
    // server had kept it open.
    EXPECT_NE(reply.status, ReadMessage::Status::timedOut);
    EXPECT_TRUE(reply.bytes.empty()) << reply.bytes;
    EXPECT_TRUE(fakeToolRuns(record()).empty());
    EXPECT_EQ(passer.get(), "");
}

TEST_F(PrivilegedServerTest, AConnectionThatGetsNoThreadIsClosedAndTheServerGoesOn) {
    std::atomic<int> starts{0};
    // Fails the way std::thread does when the system has no thread to give, for the first
    // connection only. The first request is therefore closed, and the second must be served by the
    // same server.
    options_.startThread = [&starts](std::function<void()> body) {
        if (starts++ == 0) throw std::system_error(EAGAIN, std::generic_category(), "no thread");
        return std::thread(std::move(body));
    };
    startServer(kClient, succeedingTable());

    EXPECT_EQ(send(performRequest("dns.flush")), "closed");
    const std::string output = send(performRequest("dns.flush"));
    ASSERT_TRUE(output.starts_with("reply ")) << output;
    EXPECT_EQ(decodeMaintenanceReply(output.substr(6)), (MaintenanceResult{true, "Cache de DNS limpo."}));
}

// Waits up to 30 s for `condition`; whether it came true.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST_F(PrivilegedServerTest, AcceptingWaitsLongerAfterEachShortageOfDescriptorsAndServesOnceTheyAreBack) {
    std::atomic<int> shortages{0};
    // Runs on the accepting thread while the test reads the count, hence the atomic.
    options_.acceptFailed = [&shortages](int error) {
        if (error == EMFILE) ++shortages;
    };
    startServer(kClient, succeedingTable());
    // Connects once the descriptors have run out, so the server's first try to accept it fails; accepted
    // (and refused: this process is no allowed client) once they are back.
    UniqueFd queued(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Created before the descriptors run out, as there would be none left for it afterwards;
    // connecting needs no new one in this process.
    ASSERT_TRUE(queued.valid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // A low limit keeps the number of fillers small, and the minimum avoids raising a limit that
    // is already lower. Only the soft limit changes, so it can be put back. The server shares this
    // process and runs short along with it.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<UniqueFd> filler;
    // Duplicates a descriptor until the limit refuses another; the invalid one ends the loop and
    // is not stored.
    for (UniqueFd fd; (fd = UniqueFd(::dup(STDERR_FILENO))).valid();) filler.push_back(std::move(fd));
    const int connected =
        ::connect(queued.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const bool short_ = eventually([&] { return shortages > 0; });
    // Long enough for a loop without a pause to fail thousands of times; with the pauses it tries again
    // after 10, 20, 40, 80, 160 and 320 ms.
    std::this_thread::sleep_for(500ms);
    // Read before the descriptors are given back, so it counts the failures of the shortage alone.
    const int failures = shortages;
    filler.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    // These checks come after the limit is restored, so a failure here does not leave later tests
    // without descriptors.
    ASSERT_EQ(connected, 0);
    ASSERT_TRUE(short_);
    // With doubled waits the tries fall at about 0, 10, 30, 70, 150 and 310 ms, the next at 630:
    // six within the pause. Twenty leaves room for a slow machine and is still far below a loop
    // without waits.
    EXPECT_LE(failures, 20);
    const ReadMessage refused = readMessage(queued.get(), 1 << 20, std::chrono::steady_clock::now() + 30s);
    EXPECT_NE(refused.status, ReadMessage::Status::timedOut);
    EXPECT_EQ(client({"run", "dns.flush"}), "ok");
}

TEST_F(PrivilegedServerTest, OneProcessGetsItsShareAndTheRestWaitsForAFreeConnection) {
    // An idle connection gives its place back after 1 s, which is what lets the queued ones move
    // up.
    readDeadline_ = 1s;
    options_.maxConnections = 2;
    options_.maxConnectionsPerPeer = 1;
    std::atomic<int> admitted{0};
    admitted_ = [&admitted] { ++admitted; };
    startServer(kClient, succeedingTable());
    std::atomic<std::size_t> mostServed{0};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            // Only this thread writes the maximum, so reading and then storing it loses no update.
            // It uses the server, so it must be joined before tear-down destroys that.
            mostServed = std::max(mostServed.load(), server_->connectionsServed());
            std::this_thread::sleep_for(1ms);
        }
    });

    // Three idle connections of one process: the second and third are closed as they come.
    auto greedy = std::async(std::launch::async, [this] { return client({"hold", "3"}); });
    // Waits until the first process holds its one place before the others start, so the order of
    // arrival is settled.
    ASSERT_TRUE(eventually([&] { return admitted == 1; }));
    // Two more processes fill the other place and wait in the listen queue; the client waits behind them.
    auto second = std::async(std::launch::async, [this] { return client({"hold", "1"}); });
    auto third = std::async(std::launch::async, [this] { return client({"hold", "1"}); });
    ASSERT_TRUE(eventually([&] { return admitted == 2; }));
    EXPECT_EQ(client({"run", "dns.flush"}), "ok");
    EXPECT_EQ(greedy.get(), "held 3");
    EXPECT_EQ(second.get(), "held 1");
    EXPECT_EQ(third.get(), "held 1");
    sampling = false;
    sampler.join();

    // The two surplus connections of the first process are closed before the hook is called, so
    // three of its connections add just one to the count.
    EXPECT_EQ(admitted, 4) << "one of the first process, one of each other, and the client";
    EXPECT_LE(mostServed, 2u);
}

// The helper under load: 1,500 idle connections of the allowed client from 15 processes and 300
// simultaneous requests from 10 more, while the application's client calls it again and again.
TEST_F(PrivilegedServerTest, TheClientIsAnsweredEveryTimeWhileIdleConnectionsAndABurstOfRequestsPressOn) {
    readDeadline_ = 1s;
    std::atomic<int> admitted{0};
    admitted_ = [&admitted] { ++admitted; };
    startServer(kClient, succeedingTable());
    std::atomic<std::size_t> mostServed{0};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            mostServed = std::max(mostServed.load(), server_->connectionsServed());
            std::this_thread::sleep_for(1ms);
        }
    });

    // At the default cap of 4 per process the 15 holders can take 60 of the 64 places at most, so
    // their 1,500 connections cannot fill the server.
    constexpr int kHolders = 15, kHeldEach = 100, kFlooders = 10, kRequestsEach = 30;
    std::vector<std::future<std::string>> holders, flooders;
    for (int index = 0; index < kHolders; ++index) {
        holders.push_back(std::async(std::launch::async, [this] {
            return client({"hold", std::to_string(kHeldEach)});
        }));
    }
    // Makes sure the idle connections are already pressing on the server before the burst begins.
    ASSERT_TRUE(eventually([&] { return admitted >= kHolders; }));
    for (int index = 0; index < kFlooders; ++index) {
        flooders.push_back(std::async(std::launch::async, [this] {
            return client({"flood", std::to_string(kRequestsEach), "dns.flush"});
        }));
    }
    for (int call = 0; call < 5; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(client({"run", "memory.purge"}), "ok");
    }
    for (auto& holder : holders) EXPECT_EQ(holder.get(), "held " + std::to_string(kHeldEach));
    int answered = 0;
    for (auto& flooder : flooders) {
        const std::string output = flooder.get();
        int a = 0, c = 0;
        ASSERT_EQ(std::sscanf(output.c_str(), "answered %d closed %d", &a, &c), 2) << output;
        // Every request must be accounted for. Some may be closed, since one process sends 30 at
        // once and has a share of 4, but none may get lost.
        EXPECT_EQ(a + c, kRequestsEach);
        answered += a;
    }
    sampling = false;
    sampler.join();

    EXPECT_GT(answered, 0);
    EXPECT_LE(mostServed, PrivilegedServer::kMaxConnections);
    // Polled because a client can have its answer a moment before the server's thread has counted
    // the connection as ended; a count that stayed above 0 would mean a lost place.
    EXPECT_TRUE(eventually([&] { return server_->connectionsServed() == 0; }));
}

}  // namespace
}  // namespace novra
