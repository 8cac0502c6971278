// A client of the helper's socket for the tests: the one executable a test server allows. It first reads
// its standard input to the end, so a test can attach to it before it connects, then:
//   SOCKET run OPERATION   calls the operation through the application's client; prints "ok" or
//                          "error <detail>"
//   SOCKET send FILE       sends the bytes of FILE as its request; prints "reply <bytes>" or "closed"
//   SOCKET silent          connects and sends nothing, not even the end of its request
//   SOCKET send-late FILE  like send, but reads its standard input only once it is connected
//   SOCKET send-from-child FILE
//                          connects, then a child it forks writes the request; prints the reply as send
//   SOCKET send-half-from-child FILE
//                          writes the first half of the request itself and its child the rest
//   SOCKET pass HANDOVER   connects, passes the connection to whoever listens on the Unix socket
//                          HANDOVER (SCM_RIGHTS) and waits until that end closes
//   SOCKET hold COUNT      opens COUNT connections, sends nothing and waits until the server closed
//                          each; prints "held COUNT"
//   SOCKET flood COUNT OPERATION
//                          opens COUNT connections, sends the operation's request on each, then reads
//                          the replies; prints "answered A closed C"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/access/privileged/privileged_service_client.h"
#include "platform/fs/unique_fd.h"
#include "shared/privileged/message_exchange.h"
#include "shared/privileged/privileged_message_coding.h"
#include "shared/privileged/privileged_operation.h"

namespace {

using namespace novra;

class ReadyStatus final : public HelperServiceStatusSource {
public:
    HelperServiceStatus status() const override { return HelperServiceStatus::enabled; }
};

class NoRegistrar final : public HelperRegistrar {
public:
    std::optional<RegistrationFailure> registerHelper() override { return std::nullopt; }
};

UniqueFd connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fd.reset();
    return fd;
}

std::string fileContent(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs `body` in a child process and waits for it to end.
bool inChild(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool passDescriptor(const char* handOverPath, int fd) {
    UniqueFd channel = connectTo(handOverPath);
    if (!channel.valid()) return false;
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    if (::sendmsg(channel.get(), &message, MSG_NOSIGNAL) != 1) return false;
    // Stays alive, as the admitted peer, until the other end is done with the connection.
    while (::read(channel.get(), &byte, 1) > 0) {
    }
    return true;
}

// Lets this process hold as many descriptors as it is allowed to.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int printReply(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const ReadMessage reply = readMessage(fd, 1 << 20, deadline);
    if (reply.status == ReadMessage::Status::complete && !reply.bytes.empty()) {
        std::cout << "reply " << reply.bytes;
    } else if (reply.status == ReadMessage::Status::timedOut) {
        std::cout << "no end";
    } else {
        std::cout << "closed";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string socketPath = argv[1];
    const std::string mode = argv[2];
    const auto waitAtTheGate = [] { std::cin.ignore(std::numeric_limits<std::streamsize>::max()); };
    if (mode != "send-late") waitAtTheGate();

    if (mode == "run" && argc == 4) {
        const auto operation = privilegedOperationFromRawValue(argv[3]);
        if (!operation) return 2;
        PrivilegedServiceClient client(std::make_shared<ReadyStatus>(), std::make_shared<NoRegistrar>(),
                                       {.socketPath = socketPath, .applicationFolder = {}});
        const auto error = client.run(*operation);
        std::cout << (error ? "error " + error->detail() : std::string("ok"));
        return 0;
    }

    if (mode == "hold" && argc == 4) {
        raiseDescriptorLimit();
        std::vector<UniqueFd> connections(std::stoul(argv[3]));
        for (auto& connection : connections) connection = connectTo(socketPath);
        std::size_t held = 0;
        for (auto& connection : connections) {
            if (!connection.valid()) continue;
            ++held;
            readMessage(connection.get(), 1 << 20,
                        std::chrono::steady_clock::now() + std::chrono::seconds(60));
        }
        std::cout << "held " << held;
        return 0;
    }
    if (mode == "flood" && argc == 5) {
        raiseDescriptorLimit();
        const auto operation = privilegedOperationFromRawValue(argv[4]);
        if (!operation) return 2;
        const std::string request =
            encodeRequest({PrivilegedRequest::Method::performMaintenance, std::string(rawValue(*operation))});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<UniqueFd> connections(std::stoul(argv[3]));
        for (auto& connection : connections) {
            connection = connectTo(socketPath);
            if (connection.valid()) writeMessage(connection.get(), request, deadline);
        }
        std::size_t answered = 0, closed = 0;
        for (auto& connection : connections) {
            const ReadMessage reply =
                connection.valid() ? readMessage(connection.get(), 1 << 20, deadline) : ReadMessage{};
            const bool ok = reply.status == ReadMessage::Status::complete && !reply.bytes.empty();
            ++(ok ? answered : closed);
        }
        std::cout << "answered " << answered << " closed " << closed;
        return 0;
    }

    UniqueFd fd = connectTo(socketPath);
    if (!fd.valid()) {
        std::cout << "cannot connect";
        return 1;
    }
    if (mode == "send-late") waitAtTheGate();
    if ((mode == "send" || mode == "send-late") && argc == 4) {
        std::ifstream file(argv[3], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A refusing server may close before all of it is taken; what it answers is what counts.
        writeMessage(fd.get(), bytes, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        return printReply(fd.get());
    }
    if (mode == "silent") return printReply(fd.get());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (mode == "send-from-child" && argc == 4) {
        const std::string bytes = fileContent(argv[3]);
        if (!inChild([&] { writeMessage(fd.get(), bytes, deadline); })) return 1;
        return printReply(fd.get());
    }
    if (mode == "send-half-from-child" && argc == 4) {
        const std::string bytes = fileContent(argv[3]);
        const std::string_view first = std::string_view(bytes).substr(0, bytes.size() / 2);
        if (::send(fd.get(), first.data(), first.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(first.size()))
            return 1;
        if (!inChild([&] { writeMessage(fd.get(), std::string_view(bytes).substr(first.size()), deadline); }))
            return 1;
        return printReply(fd.get());
    }
    if (mode == "pass" && argc == 4) return passDescriptor(argv[3], fd.get()) ? 0 : 1;
    return 2;
}
