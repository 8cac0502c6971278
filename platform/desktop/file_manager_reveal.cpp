/*
 * Asks the file manager on the session bus to select a file, and falls back to opening the file's
 * folder when no such service is available or the message cannot be sent.
 */
#include "platform/desktop/file_manager_reveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace novra {

void FileManagerRevealer::reveal(const std::string& path) {
    const QString file = QString::fromStdString(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromLatin1(kServiceName);
    // A file manager that is running, or that the bus starts when asked.
    const bool served = bus.isConnected() && bus.interface() &&
                        (bus.interface()->isServiceRegistered(service).value() ||
                         bus.interface()->activatableServiceNames().value().contains(service));
    if (served) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kServiceName, kObjectPath, QString::fromLatin1(kServiceName), QStringLiteral("ShowItems"));
        message.setArguments({QStringList{QUrl::fromLocalFile(file).toString()}, QString()});
        // Sending does not wait for an answer, so success means only that the message was queued;
        // an error from the file manager does not lead to the fallback.
        if (bus.send(message)) return;
    }
    // For /home/u/a.txt this opens /home/u, with nothing selected.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace novra
