#pragma once
// Ends the process's background work before the application object goes. Without it a reading that
// finishes while the application quits could post its value to a destroyed application, and work still
// running could read objects the screens' owners have already destroyed.

class QCoreApplication;

namespace novra {

// On the main thread, while the application object still exists: closes the way back to the main thread
// (late values are dropped), then shuts the shared pool down (queued work dropped, running work asked to
// stop and waited for). Later calls do nothing more. Removal runs are not touched: a quit waits for them
// through RemovalRunRegistry before it gets here.
void shutDownBackgroundWork();

// Made right after the application object, in `main`: ends the background work when the application's
// event loop ends (aboutToQuit, while the screens and what they read still exist) and, on any other way
// out, when it goes itself, before the application object does.
class BackgroundWorkShutdown {
public:
    explicit BackgroundWorkShutdown(QCoreApplication& application);
    ~BackgroundWorkShutdown();
    BackgroundWorkShutdown(const BackgroundWorkShutdown&) = delete;
    BackgroundWorkShutdown& operator=(const BackgroundWorkShutdown&) = delete;
};

}  // namespace novra
