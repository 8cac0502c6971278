/*
 * Drives SingleInstance over real local sockets in a temporary folder and checks who ends up
 * running, what is delivered and what is dropped. The fixture's instance belongs to the test
 * thread and answers only while that thread processes events. A later claim blocks until it is
 * answered, so it runs on a thread of its own while the test thread keeps pumping. Raw sockets
 * stand in for crashed, foreign and overloaded peers. The last test leaves the fixture aside and
 * checks how the socket's folder is chosen from the environment.
 */
#include "app/shell/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "tests/support/qt_wait.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Runs a second instance's claim on its own thread while this one keeps serving events.
SingleInstance::Outcome claimFromAnotherInstance(const QString& path, const QString& message) {
    // The lambda may capture by reference because `get()` below waits for the thread before either
    // argument goes out of scope.
    auto outcome =
        std::async(std::launch::async, [&] { return SingleInstance(path).claimOrHandOver(message); });
    // Calling `get()` straight away would stall: the claim waits for "ok\n", which the first
    // instance sends from this thread's event loop, and would give up after 5 seconds.
    processEventsUntil(
        [&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const auto result = outcome.get();
    // One more pass serves events still pending, such as the end of a connection that the claim
    // closed without sending.
    QCoreApplication::processEvents();
    return result;
}

// Connects without Qt and writes `bytes`, as a foreign or broken client would.
bool rawSend(const std::string& path, const std::string& bytes) {
    // This socket blocks, unlike those of the real client, and the answer is not read.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never written, so the path stays terminated;
    // a longer one would be cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // True means only that the kernel queued the connection and the bytes. The server may still
    // drop both once it gets to them.
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    return sent;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Constructed but not yet claiming, so a test can first put a stale socket or a busy
        // listener at the path.
        first = std::make_unique<SingleInstance>(path);
        QObject::connect(first.get(), &SingleInstance::messageReceived,
                         [this](const QString& message) { received << message; });
    }

    // Declared before `path`, whose initialiser needs it, and before `first`, which is therefore
    // destroyed while the folder still exists and can unlink its socket there.
    test::TempDir runtime;
    QString path = QString::fromStdString(runtime / "novra.socket");
    std::unique_ptr<SingleInstance> first;
    QStringList received;
};

TEST_F(SingleInstanceTest, TheSecondInstanceHandsItsLinkToTheFirst) {
    ASSERT_EQ(first->claimOrHandOver("novra://duplicates"), SingleInstance::Outcome::primary);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The umask of 0177 during the bind leaves 0777 & ~0177 = 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(claimFromAnotherInstance(path, "novra://duplicates"), SingleInstance::Outcome::handedOver);
    // An empty message travels as a lone newline and must still be reported, as an empty string.
    EXPECT_EQ(claimFromAnotherInstance(path, ""), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    // The order is fixed because the second claim starts only after the first one has returned.
    EXPECT_EQ(received, (QStringList{"novra://duplicates", ""}));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver) {
    // A bound socket whose process is gone: connecting is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    // Binding creates the file and closing does not remove it, which is the state a crash leaves.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    // The refused connection counts as nobody running, so the claim takes the lock, finds again
    // that no one listens, unlinks the old socket and binds a new one.
    ASSERT_EQ(first->claimOrHandOver(""), SingleInstance::Outcome::primary);
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://apps"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front(), "novra://apps");
}

TEST_F(SingleInstanceTest, MessagesThatAreTooLongOrNotTextAreDropped) {
    ASSERT_EQ(first->claimOrHandOver(""), SingleInstance::Outcome::primary);
    // 5000 bytes exceed the limit of 4096, so `handOver()` gives up after connecting and before
    // sending. The line break in the next message is refused at the same point, as it would end
    // the line early.
    EXPECT_EQ(claimFromAnotherInstance(path, QString(5000, 'a')), SingleInstance::Outcome::failed);
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://clean\nnovra://apps"), SingleInstance::Outcome::failed);

    const std::string socket = QFile::encodeName(path).toStdString();
    // Bypasses the client's own check to reach the server's. It reads up to 1024 bytes at a time:
    // after four full reads it holds 4096, which is still allowed, and the fifth brings 5000
    // without a newline, so it drops the connection.
    ASSERT_TRUE(rawSend(socket, std::string(5000, 'x')));
    // The line is complete and short, but 0xff and 0xfe never occur in UTF-8, so decoding reports
    // an error and no message is emitted.
    ASSERT_TRUE(rawSend(socket, "novra://\xff\xfe\n"));
    // A well-formed message after them shows the server kept going and dropped the others.
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://photos"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    // Gives a wrongly accepted message a chance to show up before the exact comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QStringList{"novra://photos"}));
}

TEST_F(SingleInstanceTest, AClientOfAnotherUserIsRefused) {
    runtime.allowOthers();
    ASSERT_EQ(first->claimOrHandOver(""), SingleInstance::Outcome::primary);
    // Open the socket itself to everyone, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const std::string socket = QFile::encodeName(path).toStdString();
    // The send is expected to succeed even though the client is refused: the connection is queued
    // before `accept()` compares the peer's user and closes it.
    ASSERT_TRUE(test::runAsNobody([&] { ASSERT_TRUE(rawSend(socket, "novra://clean\n")); }));

    EXPECT_EQ(claimFromAnotherInstance(path, "novra://analyze"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QStringList{"novra://analyze"}));
}

// A socket bound and listening at `path` with a queue of one that nobody accepts from, its queue filled:
// a running instance too busy to take connections. The queued connection is left in `queued`.
UniqueFd busyListener(const std::string& path, UniqueFd& queued) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // On Linux a backlog of 0 still lets one connection wait, so a single client fills the queue.
    if (::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening.get(), 0) != 0) {
        return {};
    }
    // Non-blocking, since connecting to a full queue would otherwise wait instead of failing with
    // EAGAIN.
    queued.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(queued.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    // The queue is full: one more is refused at once.
    UniqueFd more(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(more.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno != EAGAIN)
        return {};
    return listening;
}

TEST_F(SingleInstanceTest, ALaterInstanceHandsItsLinkOverWhileOthersHoldTheStartLock) {
    ASSERT_EQ(first->claimOrHandOver({}), SingleInstance::Outcome::primary);
    // Another instance is in the middle of its own claim and holds the lock for a while.
    QLockFile busy(path + ".lock");
    // Succeeds at once because the first instance released the lock when its claim ended.
    ASSERT_TRUE(busy.tryLock(0));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://preview"), SingleInstance::Outcome::handedOver);
    // A claim that went for the lock first could wait 3000 + 2 * 5000 = 13000 ms for it, so 3000
    // ms tells the two apart.
    EXPECT_LT(took.elapsed(), 3000) << "the link waited for the lock";
    EXPECT_TRUE(processEventsUntil([&] { return received == QStringList{"novra://preview"}; }));
}

TEST_F(SingleInstanceTest, ManyInstancesStartedTogetherAllHandTheirLinksOver) {
    ASSERT_EQ(first->claimOrHandOver({}), SingleInstance::Outcome::primary);
    constexpr int kInstances = 40;
    std::vector<std::future<SingleInstance::Outcome>> claims;
    for (int i = 0; i < kInstances; ++i)
        claims.push_back(std::async(std::launch::async, [this, i] {
            return SingleInstance(path).claimOrHandOver("novra://preview/" + QString::number(i));
        }));
    // The claims depend on this thread's events for their answers, so they must be ready before
    // `get()` is called on them.
    ASSERT_TRUE(processEventsUntil([&] {
        return std::all_of(claims.begin(), claims.end(), [](const auto& claim) {
            return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    }));
    for (auto& claim : claims) EXPECT_EQ(claim.get(), SingleInstance::Outcome::handedOver);
    // Only the number is compared, as the threads connect in no fixed order.
    EXPECT_TRUE(processEventsUntil([&] { return received.size() == kInstances; }));
}

TEST_F(SingleInstanceTest, AnInstanceTooBusyToTakeTheConnectionIsToldSoAndTheLinkIsNamed) {
    const std::string socket = QFile::encodeName(path).toStdString();
    UniqueFd queued;
    const UniqueFd listening = busyListener(socket, queued);
    ASSERT_TRUE(listening.valid());
    struct stat before {};
    ASSERT_EQ(::stat(socket.c_str(), &before), 0);

    SingleInstance second(path);
    // The pauses run 10, 20, 40, 80, 160 and then 250 ms, so the claim gives up once they add up
    // to 3060 ms. It has reached a listener by then and returns without trying the lock.
    EXPECT_EQ(second.claimOrHandOver("novra://clean"), SingleInstance::Outcome::failed);
    EXPECT_TRUE(second.error().contains("busy")) << second.error().toStdString();
    EXPECT_TRUE(second.error().contains("novra://clean")) << second.error().toStdString();
    EXPECT_FALSE(second.error().contains("another user")) << second.error().toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(socket.c_str(), &after), 0);
    // Had the full queue been taken for nobody running, `listen()` would have unlinked this socket
    // and bound its own.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the running instance's socket was replaced";
}

TEST_F(SingleInstanceTest, AnInstanceBusyForAMomentGetsTheLinkOnceItTakesConnectionsAgain) {
    const std::string socket = QFile::encodeName(path).toStdString();
    UniqueFd queued;
    const UniqueFd listening = busyListener(socket, queued);
    ASSERT_TRUE(listening.valid());

    auto claim =
        std::async(std::launch::async, [&] { return SingleInstance(path).claimOrHandOver("novra://apps"); });
    // Tries fall at roughly 0, 10, 30, 70 and 150 ms, so at 200 ms the claim is pausing and its
    // next try, near 310 ms, finds room.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));          // the claim meets the full queue
    ::close(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));  // the busy instance catches up
    // Bounds the wait, because `accept4` on this blocking socket would hang if the claim never
    // came back.
    pollfd entry{listening.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 10'000), 1);
    const UniqueFd client(::accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    std::string line;
    char byte = 0;
    while (!line.ends_with('\n') && ::read(client.get(), &byte, 1) == 1) line += byte;
    // These must be exactly the bytes the client expects; a different answer makes the claim fail.
    ASSERT_EQ(::write(client.get(), "ok\n", 3), 3);

    EXPECT_EQ(claim.get(), SingleInstance::Outcome::handedOver);
    EXPECT_EQ(line, "novra://apps\n");
}

TEST(SingleInstancePathTest, TheSocketLivesInAPrivateRuntimeFolderAndNeverAtTheRoot) {
    test::TempDir base;
    const std::string user = ::getpwuid(::geteuid())->pw_name;
    const std::string uid = std::to_string(::geteuid());
    const std::string tmp = base / "tmp";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
    const std::string goodRuntime = base / "runtime";
    ASSERT_EQ(::mkdir(goodRuntime.c_str(), 0700), 0);
    const std::string openRuntime = base / "open-runtime";  // Qt refuses a runtime folder others may enter
    ASSERT_EQ(::mkdir(openRuntime.c_str(), 0755), 0);
    const std::string qtFallback = tmp + "/runtime-" + user;
    const std::string ownFallback = tmp + "/novra-runtime-" + uid;

    struct Case {
        const char* name;
        std::string runtimeDir;
        std::function<void()> prepare;
        std::string expected;  // the socket's folder; empty for no socket at all
    };
    // The order matters: each case builds on the folders left by the one before. The second makes
    // Qt create its folder, the third opens that folder to others so Novra's own is made, and the
    // fourth gives that one to another user, which needs the right to change owners.
    const Case cases[] = {
        {"a usable runtime folder", goodRuntime, [] {}, goodRuntime},
        {"an unusable one: Qt's own folder in the temporary folder", openRuntime, [] {}, qtFallback},
        {"that one unusable too: a private folder of Novra's own beside it", openRuntime,
         [&] { ASSERT_EQ(::chmod(qtFallback.c_str(), 0755), 0); }, ownFallback},
        {"that one another user's too: none", openRuntime,
         [&] { ASSERT_EQ(::chown(ownFallback.c_str(), 65534, 65534), 0); }, ""},
    };
    test::ScopedEnvironment temporary("TMPDIR", tmp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtimeDir);
        c.prepare();
        const QString socketPath = SingleInstance::defaultSocketPath();
        if (c.expected.empty()) {
            // Appending the file name to an empty folder would give "/novra.socket", a socket at
            // the root.
            EXPECT_TRUE(socketPath.isEmpty()) << socketPath.toStdString();
            SingleInstance instance(socketPath);
            EXPECT_EQ(instance.claimOrHandOver("novra://clean"), SingleInstance::Outcome::failed);
            EXPECT_TRUE(instance.error().contains("runtime folder")) << instance.error().toStdString();
            continue;
        }
        EXPECT_EQ(socketPath.toStdString(), c.expected + "/novra.socket");
        struct stat info {};
        ASSERT_EQ(::lstat(c.expected.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

}  // namespace
}  // namespace novra
