#pragma once
// Tells the application when the machine is going down or the process is asked to end, so a quit then
// goes through instead of hiding to the tray: logind's PrepareForShutdown on the system bus, and
// SIGTERM or SIGINT (what the session and service managers send before they kill).

#include <QDBusConnection>
#include <QObject>

namespace novra {

class PowerOffMonitor : public QObject {
    Q_OBJECT
public:
    explicit PowerOffMonitor(QObject* parent = nullptr);
    // Puts back the signal dispositions it replaced.
    ~PowerOffMonitor() override;

    // Listens for PrepareForShutdown from "org.freedesktop.login1" on `bus`; false when the bus is not
    // connected (no system bus: nothing to listen to).
    bool watchLogind(QDBusConnection bus);

    // Turns SIGTERM and SIGINT into `terminationRequested`, delivered on this object's thread. Only one
    // monitor of the process may do so; false for a second one or when the signals cannot be caught.
    bool catchTerminationSignals();

signals:
    // The machine is powering off or rebooting.
    void poweringOff();
    // SIGTERM or SIGINT arrived.
    void terminationRequested();

private slots:
    void prepareForShutdown(bool starting);

private:
    void readSignalPipe();

    bool catching_ = false;
};

}  // namespace novra
