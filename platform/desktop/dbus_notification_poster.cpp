/*
 * Turns a notification into a blocking Notify call and keeps the number the server answers, which
 * closeAll later sends back in CloseNotification calls. Both methods look up the bus address, open
 * a private connection under a fresh name and drop it before returning. The list of numbers is the
 * only state the object holds; its mutex guards just the list and is not held during bus traffic.
 */
#include "platform/desktop/dbus_notification_poster.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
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
    // Qt hands back the existing connection when a name is reused, so two threads with one name
    // would share it and the first to finish would disconnect the other. The counter gives each
    // call its own name, ending in 0, then 1, and so on.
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
            // Exactly one of the two sound hints is set, so the server is told either which sound
            // to play or to stay silent.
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
            // A missing server or an expired deadline comes back as an error message, not a reply,
            // and so counts as not delivered.
            delivered = reply.type() == QDBusMessage::ReplyMessage;
            // The server answers the number it gave the notification; 0 is never one.
            if (delivered && reply.arguments().size() == 1 &&
                reply.arguments().front().userType() == QMetaType::UInt) {
                const uint id = reply.arguments().front().toUInt();
                std::lock_guard lock(mutex_);
                if (id != 0) ids_.push_back(id);
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return delivered;
}

void DBusNotificationPoster::closeAll() {
    std::vector<std::uint32_t> ids;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock gives each number to one closeAll call only. A post that
        // finishes meanwhile adds to the emptied list and is left for the next call.
        ids.swap(ids_);
    }
    if (ids.empty()) return;
    const std::optional<QString> address = sessionBusAddress();
    // The numbers have already left the list, so without a bus they are dropped and not tried
    // again.
    if (!address) return;
    static std::atomic<unsigned> serial{0};
    const QString name = QStringLiteral("novra-notification-close-%1").arg(serial.fetch_add(1));
    {
        QDBusConnection connection = QDBusConnection::connectToBus(*address, name);
        if (connection.isConnected()) {
            // Every request goes out before any answer is awaited, so a silent server costs one deadline.
            std::vector<QDBusPendingCall> calls;
            for (const std::uint32_t id : ids) {
                QDBusMessage message = QDBusMessage::createMethodCall(kServiceName, kObjectPath,
                                                                      QString::fromLatin1(kServiceName),
                                                                      QStringLiteral("CloseNotification"));
                // The cast keeps the argument an unsigned 32-bit value on the bus, the type
                // CloseNotification takes.
                message.setArguments({static_cast<uint>(id)});
                calls.push_back(connection.asyncCall(message, kCallTimeoutMilliseconds));
            }
            // The deadlines overlap because the calls are already sent: three numbers and a silent
            // server cost about 3 seconds, not 9. The answers themselves are not looked at.
            for (QDBusPendingCall& call : calls) call.waitForFinished();
        }
    }
    QDBusConnection::disconnectFromBus(name);
}

std::vector<std::uint32_t> DBusNotificationPoster::postedIds() const {
    std::lock_guard lock(mutex_);
    return ids_;
}

}  // namespace novra
