/*
 * Builds the ShowItems message apart from sending it, so its content can be checked without a bus.
 */
#include "platform/desktop/item_revealer.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace novra {

QDBusMessage FileManagerRevealer::showItemsMessage(const std::string& path) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // Full encoding keeps special characters inside the path: a bare # would start a URL fragment
    // and cut the file name short.
    const QStringList uris{QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded)};
    message << uris << QString();
    return message;
}

void FileManagerRevealer::reveal(const std::string& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // NoBlock returns without waiting for a reply.
    bus.call(showItemsMessage(path), QDBus::NoBlock);
}

}  // namespace novra
