#include "platform/desktop/dbus_notification_poster.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <optional>

#include "platform/desktop/session_bus_address.h"

namespace novra {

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
