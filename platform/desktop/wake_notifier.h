#pragma once
// Tells when the computer has woken from sleep. The base class only carries the signal (tests emit it
// themselves); the login manager's watcher emits it when the system bus announces the end of a sleep.

#include <QObject>

namespace novra {

class WakeNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // On the thread the notifier lives on, once per wake.
    void didWake();
};

// Listens for the login manager's "PrepareForSleep(false)" on the system bus. Without a system bus it
// never emits, and nothing else happens.
class LoginManagerWakeNotifier : public WakeNotifier {
    Q_OBJECT

public:
    explicit LoginManagerWakeNotifier(QObject* parent = nullptr);

    // True when the watch is registered on the system bus.
    bool isWatching() const { return watching_; }

private slots:
    void prepareForSleep(bool starting);

private:
    bool watching_ = false;
};

}  // namespace novra
