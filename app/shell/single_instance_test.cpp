#include "app/shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cstring>
#include <future>
#include <thread>

#include "tests/support/qt_wait.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Runs a second instance's claim on its own thread while this one keeps serving events.
SingleInstance::Outcome claimFromAnotherInstance(const QString& path, const QString& message) {
    auto outcome = std::async(std::launch::async, [&] { return SingleInstance(path).claimOrHandOver(message); });
    processEventsUntil([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const auto result = outcome.get();
    QCoreApplication::processEvents();
    return result;
}

// Connects without Qt and writes `bytes`, as a foreign or broken client would.
bool rawSend(const std::string& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    return sent;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = std::make_unique<SingleInstance>(path);
        QObject::connect(first.get(), &SingleInstance::messageReceived,
                         [this](const QString& message) { received << message; });
    }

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
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(claimFromAnotherInstance(path, "novra://duplicates"), SingleInstance::Outcome::handedOver);
    EXPECT_EQ(claimFromAnotherInstance(path, ""), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (QStringList{"novra://duplicates", ""}));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver) {
    // A bound socket whose process is gone: connecting is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    ASSERT_EQ(first->claimOrHandOver(""), SingleInstance::Outcome::primary);
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://apps"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front(), "novra://apps");
}

TEST_F(SingleInstanceTest, MessagesThatAreTooLongOrNotTextAreDropped) {
    ASSERT_EQ(first->claimOrHandOver(""), SingleInstance::Outcome::primary);
    EXPECT_EQ(claimFromAnotherInstance(path, QString(5000, 'a')), SingleInstance::Outcome::failed);
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://clean\nnovra://apps"), SingleInstance::Outcome::failed);

    const std::string socket = QFile::encodeName(path).toStdString();
    ASSERT_TRUE(rawSend(socket, std::string(5000, 'x')));
    ASSERT_TRUE(rawSend(socket, "novra://\xff\xfe\n"));
    // A well-formed message after them shows the server kept going and dropped the others.
    EXPECT_EQ(claimFromAnotherInstance(path, "novra://photos"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QStringList{"novra://photos"}));
}

TEST_F(SingleInstanceTest, AClientOfAnotherUserIsRefused) {
    runtime.allowOthers();
    ASSERT_EQ(first->claimOrHandOver(""), SingleInstance::Outcome::primary);
    // Open the socket itself to everyone, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const std::string socket = QFile::encodeName(path).toStdString();
    ASSERT_TRUE(test::runAsNobody([&] { ASSERT_TRUE(rawSend(socket, "novra://clean\n")); }));

    EXPECT_EQ(claimFromAnotherInstance(path, "novra://analyze"), SingleInstance::Outcome::handedOver);
    ASSERT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QStringList{"novra://analyze"}));
}

}  // namespace
}  // namespace novra
