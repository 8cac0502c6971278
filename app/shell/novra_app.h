#pragma once
// The application object: start-up in order (one instance per user, the shared objects with the history
// container, the windows), the main window with its root branch (onboarding, the home-access gate or the
// main view), the settings and about windows, the tray icon, the launch duties (power-off watch, update
// checks) and the answers to quit, reopen and links handed over by a later instance.

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/access/change_observers.h"
#include "app/shell/app_lifecycle.h"
#include "app/shell/content_view.h"
#include "platform/preferences/preference_store.h"

class QApplication;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;

namespace novra {

class AppContext;
class InlineNotice;
class PowerOffMonitor;
class SingleInstance;

class NovraApp : public QObject, public AppLifecycle::Host {
    Q_OBJECT
public:
    static constexpr const char* kOnboardingCompletedKey = "onboarding.completed";
    static constexpr QSize kMainWindowSize{1440, 900};
    static constexpr QSize kMainWindowMinimumSize{900, 600};
    static constexpr QSize kSettingsWindowSize{720, 560};

    // What the command line asks for: the arguments as given, and the first one that is not an option
    // or "UITestMode" as the link to open (empty when none).
    struct Launch {
        std::vector<std::string> arguments;
        QString link;
    };
    static Launch parseArguments(const QStringList& arguments);

    // Whether Qt can draw anywhere: a platform other than a desktop one is chosen (QT_QPA_PLATFORM), or
    // DISPLAY or WAYLAND_DISPLAY is set. When not, prints one line saying so.
    static bool canReachDisplay();

    // The process entry after the QApplication exists; returns the exit status. A later instance hands
    // its link to the running one and returns 0.
    static int main(QApplication& application);

    // The one-time quit notice as a dialog: "Keep in Menu Bar" first and the default (also for
    // Escape), then "Quit Novra".
    static std::unique_ptr<QMessageBox> makeQuitNotice(const AppLifecycle::QuitNotice& notice,
                                                       QWidget* parent);

    // The dialog that tells the user the history cannot be opened, so Novra quits: `fault` names the file
    // and what went wrong.
    static std::unique_ptr<QMessageBox> makeHistoryUnavailableMessage(const QString& fault);

    // What the main window says about preference files that could not be used at start, one sentence per
    // file naming it (and where it was set aside), in the interface language; none when every file was used.
    static std::optional<QString> preferencesNotice(const std::vector<UnusablePreferenceFile>& files);

    // The default main-window size within a screen's available size, never below the minimum.
    static QSize mainWindowSize(QSize available);

    NovraApp(AppContext& context, Launch launch, QObject* parent = nullptr);
    ~NovraApp() override;

    // Shows the main window and the tray icon, routes the launch link, then runs the launch duties.
    void start(PowerOffMonitor* powerOff = nullptr);

    // A later instance's message: an empty one brings the application back, a link is routed.
    void handleMessage(const QString& link);

    // The application became active: the folder grants are checked again (home, Applications, granted
    // roots, in this order), then the Full Disk Access status is refreshed on a later turn of the loop.
    void handleActivation();

    // What the main window shows, chosen in this order.
    enum class Branch { onboarding, homeAccessGate, mainView };
    Branch branch() const { return branch_; }

    void openSettings();
    void openAbout();
    AppLifecycle& lifecycle() { return lifecycle_; }

    // What clicking the tray icon does: opens the tray panel as a popup beside the icon (`icon`, the
    // icon's place on the screen; empty when unknown), or brings it back when it is open.
    void openTrayPanel(QRect icon = {});
    // The tray panel once it was opened; it stays built while hidden and samples only while shown.
    QWidget* trayPanel() const { return trayPanel_; }
    // Where the panel of `size` goes: under the icon when it fits the screen's `available` area, else
    // over it, kept inside the area; the area's top trailing corner when the icon's place is unknown.
    static QPoint trayPanelPosition(QRect icon, QSize size, QRect available);

    QMainWindow* mainWindow() const { return mainWindow_; }
    QWidget* settingsWindow() const { return settingsWindow_; }
    QWidget* aboutWindow() const { return aboutWindow_; }
    // The main view while the main window shows it.
    ContentView* contentView() const { return contentView_; }
    bool onboardingDone() const { return onboardingDone_; }
    // The preference files the standard and group suites could not use at start (see preferencesNotice).
    const std::vector<UnusablePreferenceFile>& unusablePreferences() const { return unusablePreferences_; }

    // AppLifecycle::Host
    bool hasSystemTray() const override;
    bool hasVisibleWindows() const override;
    void closeVisibleWindows() override;
    void openMainWindow() override;
    void activate() override;
    AppLifecycle::NoticeChoice runQuitNotice(const AppLifecycle::QuitNotice& notice) override;
    void showTrayMessage(const AppLifecycle::TrayMessage& message) override;
    // In the main window and in the tray panel, each when it shows; from the tray icon when neither does.
    void showQuitWaiting(const std::string& message) override;
    // QCoreApplication::exit, queued: unlike quit(), no window that declines to close (an open
    // confirmation) can keep the process running.
    void exit() override;

signals:
    // The start-up task ran: each time the main view is shown.
    void startupTaskRan();

private:
    Branch chooseBranch() const;
    // Builds the window's content for the current branch. The main view's startup task runs when it
    // appears, not when it is only rebuilt in another language (which keeps the section shown).
    enum class Rebuild { branch, language };
    void rebuildRootContent(Rebuild rebuild = Rebuild::branch);
    void runStartupTask();
    void buildMainMenu();
    void buildTray();
    void openFromTray();
    void quitFromTray();
    void retranslate();
    void applyLayoutDirection(QWidget* window) const;
    void showMainWindowNotices();
    void rebuildSettingsContent();
    void rebuildAboutContent();

    AppContext& context_;
    Launch launch_;
    AppLifecycle lifecycle_;
    bool onboardingDone_;
    std::vector<UnusablePreferenceFile> unusablePreferences_;
    QPointer<QMainWindow> mainWindow_;
    QPointer<InlineNotice> startupNotice_;
    // Says that a quit waits for a removal run; hidden otherwise.
    QPointer<InlineNotice> quitNotice_;
    // Holds both notices over the branch; shown while either has a text.
    QPointer<QWidget> noticeHolder_;
    QPointer<QWidget> rootHost_;
    QPointer<ContentView> contentView_;
    // The section the main window showed when it was last closed.
    std::optional<SidebarSection> lastSection_;
    Branch branch_ = Branch::onboarding;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> aboutWindow_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<QMenu> trayMenu_;
    QPointer<QWidget> trayPanel_;
    ChangeObservers::Token homeObserver_ = 0;
};

}  // namespace novra
