#include "app/shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

constexpr int kAnswerTimeoutMs = 5000;
// How long a later instance keeps trying while the running one is too busy to take connections (its
// listen queue is full), waiting a little longer after each try.
constexpr int kBusyRetryMs = 3000;
constexpr int kFirstBusyPauseMs = 10;
constexpr int kLongestBusyPauseMs = 250;
// A connection that has not sent its line by then is dropped.
constexpr int kServerReadTimeoutMs = 5000;
constexpr std::string_view kAnswer = "ok\n";

std::optional<sockaddr_un> addressOf(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    if (encoded.isEmpty() || std::size_t(encoded.size()) >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return address;
}

// Waits for `events` on `fd`; false on timeout or error.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 && (entry.revents & events);
}

// A folder only this user can enter: made with mode 0700 when missing; one that is there must be a real
// folder (not a link) of this user with mode 0700.
bool isPrivateFolder(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) == 0) ::chmod(encoded.constData(), 0700);
    struct stat info {};
    return ::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 07777) == 0700;
}

}  // namespace

bool peerIsSameUser(int socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof credentials && credentials.uid == ::getuid();
}

// One accepted client: reads its line, answers and closes; drops it on anything unexpected.
class SingleInstance::Connection : public QObject {
public:
    Connection(int fd, SingleInstance* owner) : QObject(owner), fd_(fd), owner_(owner) {
        notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { read(); });
        QTimer::singleShot(kServerReadTimeoutMs, this, [this] { finish(); });
    }

private:
    void read() {
        char chunk[1024];
        const ssize_t count = ::read(fd_.get(), chunk, sizeof chunk);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (count <= 0) return finish();
        buffer_.append(chunk, count);
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            if (buffer_.size() > kMaxMessageBytes) finish();
            return;
        }
        if (end > kMaxMessageBytes || end + 1 != buffer_.size()) return finish();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString message = decoder.decode(buffer_.left(end));
        if (decoder.hasError()) return finish();
        [[maybe_unused]] const ssize_t written =
            ::send(fd_.get(), kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
        SingleInstance* owner = owner_;
        finish();
        emit owner->messageReceived(message);
    }

    void finish() {
        notifier_->setEnabled(false);
        deleteLater();
    }

    UniqueFd fd_;
    SingleInstance* owner_;
    QSocketNotifier* notifier_;
    QByteArray buffer_;
};

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (listenFd_ < 0) return;
    // Removes the socket file only while it is still the one this instance made.
    struct stat byPath {
    }, byFd{};
    if (::fstat(listenFd_, &byFd) == 0 && ::stat(QFile::encodeName(socketPath_).constData(), &byPath) == 0 &&
        byPath.st_ino == byFd.st_ino && byPath.st_dev == byFd.st_dev)
        ::unlink(QFile::encodeName(socketPath_).constData());
    ::close(listenFd_);
}

QString SingleInstance::defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        // Qt found neither $XDG_RUNTIME_DIR nor its own folder in the temporary folder usable (one may be
        // another user's): a folder of this application's own beside it, under the same rules.
        folder = QDir::tempPath() + "/novra-runtime-" + QString::number(::geteuid());
        if (!isPrivateFolder(folder)) return {};
    }
    return folder + "/novra.socket";
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QString& message) {
    error_.clear();
    if (socketPath_.isEmpty()) {
        error_ =
            "no private runtime folder for the socket: neither $XDG_RUNTIME_DIR nor the temporary "
            "folder can hold one";
        return Outcome::failed;
    }
    // A running instance takes the link at once; the lock is for deciding who runs, never held while a
    // link waits for its answer, so many instances started together do not queue behind each other.
    bool reached = false;
    if (handOver(message, reached)) return Outcome::handedOver;
    if (reached) return Outcome::failed;  // an instance runs but refused or stalled
    {
        QLockFile lock(socketPath_ + ".lock");
        lock.setStaleLockTime(0);  // only a lock whose process is gone is stale
        // As long as another process's whole claim may take.
        const bool locked = lock.tryLock(kBusyRetryMs + 2 * kAnswerTimeoutMs);
        if (locked && !someoneListens()) return listen() ? Outcome::primary : Outcome::failed;
        if (!locked) error_ = "another Novra is starting and holds " + lock.fileName();
    }
    // Another instance started to run meanwhile (or still holds the lock): it takes the link.
    const QString lockError = error_;
    if (handOver(message, reached)) return Outcome::handedOver;
    if (!reached) error_ = lockError.isEmpty() ? QString("no running Novra took the link") : lockError;
    return Outcome::failed;
}

bool SingleInstance::someoneListens() const {
    const auto address = addressOf(socketPath_);
    if (!address) return false;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    // Connected, or a listen queue that is full: an instance runs there. The connection closes unsent,
    // which the running instance drops.
    return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 ||
           errno == EAGAIN;
}

bool SingleInstance::handOver(const QString& message, bool& reached) {
    reached = false;
    const auto address = addressOf(socketPath_);
    if (!address) {
        reached = true;
        error_ = "the socket path " + socketPath_ + " is too long";
        return false;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    // A local socket connects at once or not at all; EAGAIN means the running instance's listen queue
    // is full, and it is tried again after a pause until it takes the connection or the time is up.
    int waited = 0;
    for (int pause = kFirstBusyPauseMs;; pause = std::min(2 * pause, kLongestBusyPauseMs)) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) break;
        if (errno == ENOENT || errno == ECONNREFUSED) return false;  // none runs, or a file left behind
        reached = true;
        if (errno != EAGAIN) {
            error_ = "cannot reach " + socketPath_ + ": " + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (waited >= kBusyRetryMs) {
            error_ = message.isEmpty()
                         ? QString("the running Novra is too busy to answer; try again")
                         : "the running Novra is too busy to take the link " + message + "; open it again";
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(pause));
        waited += pause;
    }
    reached = true;
    if (!peerIsSameUser(fd.get())) {
        error_ = "the socket " + socketPath_ + " belongs to another user";
        return false;
    }
    QByteArray line = message.toUtf8();
    if (line.size() > kMaxMessageBytes || line.contains('\n')) {
        error_ = "the link is too long or spans several lines";
        return false;
    }
    line.append('\n');
    qsizetype sent = 0;
    while (sent < line.size()) {
        if (!waitFor(fd.get(), POLLOUT, kAnswerTimeoutMs)) break;
        const ssize_t count =
            ::send(fd.get(), line.constData() + sent, std::size_t(line.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count <= 0) break;
        sent += count;
    }
    std::string answer;
    while (sent == line.size() && answer.size() < kAnswer.size() &&
           waitFor(fd.get(), POLLIN, kAnswerTimeoutMs)) {
        char chunk[8];
        const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count <= 0) break;
        answer.append(chunk, std::size_t(count));
    }
    if (answer != kAnswer) {
        error_ = "the running Novra did not answer";
        return false;
    }
    return true;
}

bool SingleInstance::listen() {
    const auto address = addressOf(socketPath_);
    if (!address) {
        error_ = "the socket path " + socketPath_ + " is too long";
        return false;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        error_ = "cannot make a socket: " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Nothing answered on the path: a socket left there by an instance that crashed. Only a socket is
    // removed; any other file there stays and the bind fails.
    struct stat existing {};
    if (::lstat(address->sun_path, &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(address->sun_path);
    // The socket is made private before anyone can connect: the umask covers the bind.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        error_ = "cannot listen on " + socketPath_ + ": " +
                 QString::fromLocal8Bit(std::strerror(bound ? bindError : errno));
        return false;
    }
    listenFd_ = fd.release();
    notifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    for (;;) {
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return;
        if (!peerIsSameUser(client)) {
            ::close(client);
            continue;
        }
        new Connection(client, this);
    }
}

}  // namespace novra
