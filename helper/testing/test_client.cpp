// A client of the helper's socket for the tests: the one executable a test server allows. It first reads
// its standard input to the end, so a test can attach to it before it connects, then:
//   SOCKET run OPERATION   calls the operation through the application's client; prints "ok" or
//                          "error <detail>"
//   SOCKET send FILE       sends the bytes of FILE as its request; prints "reply <bytes>" or "closed"
//   SOCKET silent          connects and sends nothing, not even the end of its request
//   SOCKET send-late FILE  like send, but reads its standard input only once it is connected

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "app/access/privileged/privileged_service_client.h"
#include "platform/fs/unique_fd.h"
#include "shared/privileged/message_exchange.h"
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
    return 2;
}
