/*
 * Subscribes to the login manager's sleep announcements on the system bus and turns the end of
 * each sleep into didWake.
 */
#include "platform/desktop/wake_notifier.h"

#include <QDBusConnection>

namespace novra {

LoginManagerWakeNotifier::LoginManagerWakeNotifier(QObject* parent) : WakeNotifier(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    watching_ =
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
}

void LoginManagerWakeNotifier::prepareForSleep(bool starting) {
    // The signal comes twice per sleep: true before it, which is ignored, and false after it.
    if (!starting) emit didWake();
}

}  // namespace novra
