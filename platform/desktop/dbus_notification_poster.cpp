#include "platform/desktop/dbus_notification_poster.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace novra {

namespace {

// The session bus's address from the environment, else the usual per-user socket; none when there is
// neither. Connecting by address never starts a bus daemon as a side effect.
std::optional<QString> sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return QString::fromLocal8Bit(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::nullopt;
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
    return QStringLiteral("unix:path=") + QString::fromLocal8Bit(socket.c_str());
}

}  // namespace

bool DBusNotificationPoster::post(const UserNotification& notification) {
    const std::optional<QString> address = sessionBusAddress();
    if (!address) return false;
    static std::atomic<unsigned> serial{0};
    const QString name = QStringLiteral("novra-notification-post-%1").arg(serial.fetch_add(1));
    bool delivered = false;
    {
        QDBusConnection connection = QDBusConnection::connectToBus(*address, name);
        if (connection.isConnected()) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                kServiceName, kObjectPath, QString::fromLatin1(kServiceName), QStringLiteral("Notify"));
            QVariantMap hints;
            hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("novra"));
            if (notification.playsDefaultSound) {
                hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(kDefaultSoundName));
            } else {
                hints.insert(QStringLiteral("suppress-sound"), true);
            }
            // Application name, no notification to replace, no icon, title, body, no actions, hints, and
            // the server's own display time.
            message.setArguments({QStringLiteral("Novra"), 0u, QString(),
                                  QString::fromStdString(notification.title),
                                  QString::fromStdString(notification.body), QStringList(), hints, -1});
            const QDBusMessage reply = connection.call(message, QDBus::Block, kCallTimeoutMilliseconds);
            delivered = reply.type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return delivered;
}

}  // namespace novra
