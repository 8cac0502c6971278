#include "platform/desktop/dbus_notification_authorization.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace novra {

namespace {

// The session bus's address from the environment, else the usual per-user socket; none when there is
// neither. The address is read afresh at each call, and connecting by address never starts a bus daemon
// as a side effect.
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

QDBusMessage callBus(QDBusConnection& connection, const char* method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", method);
    message.setArguments(arguments);
    return connection.call(message, QDBus::Block, DBusNotificationAuthorization::kCallTimeoutMilliseconds);
}

bool serverPresent() {
    const std::optional<QString> address = sessionBusAddress();
    if (!address) return false;
    static std::atomic<unsigned> serial{0};
    const QString name = QStringLiteral("novra-notification-status-%1").arg(serial.fetch_add(1));
    bool present = false;
    {
        QDBusConnection connection = QDBusConnection::connectToBus(*address, name);
        if (connection.isConnected()) {
            const QString service = QString::fromLatin1(DBusNotificationAuthorization::kServiceName);
            const QDBusMessage owner = callBus(connection, "NameHasOwner", {service});
            present = owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() &&
                      owner.arguments().first().toBool();
            if (!present) {
                const QDBusMessage activatable = callBus(connection, "ListActivatableNames", {});
                present = activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
                          activatable.arguments().first().toStringList().contains(service);
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return present;
}

}  // namespace

NotificationAuthorizationStatus DBusNotificationAuthorization::status() {
    return serverPresent() ? NotificationAuthorizationStatus::authorized : NotificationAuthorizationStatus::notDetermined;
}

bool DBusNotificationAuthorization::requestAuthorization() { return serverPresent(); }

}  // namespace novra
