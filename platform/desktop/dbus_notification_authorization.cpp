/*
 * Reports whether desktop notifications can be used by asking the session bus about one service
 * name. The status query and the authorization request run the same check over a short-lived
 * connection, and the only state kept between calls is the counter that names those connections.
 * The user is not prompted here, and a missing bus, a failed call or an absent service all count
 * as not present.
 */
#include "platform/desktop/dbus_notification_authorization.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "platform/desktop/session_bus_address.h"

namespace novra {

namespace {

QDBusMessage callBus(QDBusConnection& connection, const char* method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", method);
    message.setArguments(arguments);
    // Blocks the calling thread for up to the timeout, so a check that needs both queries can take
    // twice that.
    return connection.call(message, QDBus::Block, DBusNotificationAuthorization::kCallTimeoutMilliseconds);
}

bool serverPresent() {
    const std::optional<QString> address = sessionBusAddress();
    if (!address) return false;
    static std::atomic<unsigned> serial{0};
    // Qt hands back the existing connection when a name is reused, so the counter gives each check
    // its own; being atomic, it also keeps concurrent checks apart.
    const QString name = QStringLiteral("novra-notification-status-%1").arg(serial.fetch_add(1));
    bool present = false;
    {
        // The inner scope drops this handle before the name is disconnected, since Qt closes a
        // connection only when no references to it remain.
        QDBusConnection connection = QDBusConnection::connectToBus(*address, name);
        if (connection.isConnected()) {
            const QString service = QString::fromLatin1(DBusNotificationAuthorization::kServiceName);
            const QDBusMessage owner = callBus(connection, "NameHasOwner", {service});
            present = owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() &&
                      owner.arguments().first().toBool();
            if (!present) {
                // A service that is not running still counts if the bus can start it on demand.
                const QDBusMessage activatable = callBus(connection, "ListActivatableNames", {});
                present = activatable.type() == QDBusMessage::ReplyMessage &&
                          !activatable.arguments().isEmpty() &&
                          activatable.arguments().first().toStringList().contains(service);
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return present;
}

}  // namespace

NotificationAuthorizationStatus DBusNotificationAuthorization::status() {
    return serverPresent() ? NotificationAuthorizationStatus::authorized
                           : NotificationAuthorizationStatus::notDetermined;
}

bool DBusNotificationAuthorization::requestAuthorization() { return serverPresent(); }

}  // namespace novra
