/*
 * Runs the application from process set-up to exit: main opens the history, claims the single
 * instance and builds NovraApp, which owns the tray icon, main window, settings and about windows
 * and tray panel. Windows are made on demand and their pointers are cleared on close, so the open
 * functions create a window or raise the one there is. The main window shows one of three branches
 * picked by chooseBranch, and rebuildRootContent swaps them; contentView_ is set only while the
 * main view is shown. Quit requests go through lifecycle_, which calls back here for notices,
 * visibility questions and the final exit.
 */
#include "app/shell/novra_app.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/language/localized.h"
#include "app/features/monitoring/tray_panel_view.h"
#include "app/settings/about_view.h"
#include "app/settings/model/app_version_text.h"
#include "app/settings/settings_root_view.h"
#include "app/shell/app_context.h"
#include "app/shell/app_settings_context.h"
#include "app/shell/content_view.h"
#include "app/shell/onboarding/home_access_gate_view.h"
#include "app/shell/onboarding/onboarding_flow_view.h"
#include "app/shell/power_off_monitor.h"
#include "app/shell/section_screens.h"
#include "app/shell/single_instance.h"
#include "app/shell/tray_icon.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/splash_overlay.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// The brand leaf in its gradient, for window lists and task bars.
QIcon windowIcon() {
    // Renders the leaf once per size rather than scaling one image, so small icons stay sharp. The
    // leaf takes the full height and is centred across, because its width is the height times
    // kLeafAspectRatio while the icon is square.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        const QRectF box(0, 0, size * kLeafAspectRatio, size);
        QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.drawImage(QPointF((size - box.width()) / 2, 0),
                          leafImage(box.size(), Palette::brandGradient(box)));
        // The painter must let go of the image before it is converted to a pixmap.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(square));
    }
    return icon;
}

// A top-level window that lets go of its owner's pointer the moment it closes and is then deleted, so
// a window asked for right after a close is a new one.
template <class Base>
class ClosingWindow : public Base {
public:
    // The window has no parent, so nothing but its own close or NovraApp's destructor deletes it.
    // onClose must clear the owner's pointer.
    explicit ClosingWindow(std::function<void()> onClose) : Base(nullptr), onClose_(std::move(onClose)) {
        this->setWindowFlag(Qt::Window);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        Base::closeEvent(event);
        // A refused close leaves the window open, so the owner keeps its pointer and the window is
        // not deleted.
        if (!event->isAccepted()) return;
        // The callback is taken out of the member before it runs, so a second close event before
        // the deferred deletion does not call it again and clear a pointer that may already name a
        // newer window.
        if (onClose_) std::exchange(onClose_, nullptr)();
        this->deleteLater();
    }

private:
    std::function<void()> onClose_;
};

// Works from the size the window has now, so callers resize or adjust it first. The available
// geometry leaves out desktop panels. Without any screen the window stays where it is.
void centre(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace

// Every argument, the program name included, is passed on in launch.arguments, while link takes
// only the first one after the program name that neither starts with a dash nor is the UI test
// argument. For "novra -x a b" the link is "a"; "b" is kept in arguments alone.
NovraApp::Launch NovraApp::parseArguments(const QStringList& arguments) {
    Launch launch;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        launch.arguments.push_back(arguments[i].toStdString());
        if (i == 0 || arguments[i] == UpdaterController::kUITestModeArgument || arguments[i].startsWith('-'))
            continue;
        if (launch.link.isEmpty()) launch.link = arguments[i];
    }
    return launch;
}

// Reads only the environment, so it needs no QApplication. A variable set to an empty string
// counts as unset.
bool NovraApp::canReachDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("QT_QPA_PLATFORM")) {
        const std::string platform = std::getenv("QT_QPA_PLATFORM");
        // A platform such as "offscreen" needs no display server, so it passes at once. "xcb" or
        // "wayland", also as the start of a longer value such as "wayland;xcb", still needs one of
        // the two display variables below.
        if (!platform.starts_with("xcb") && !platform.starts_with("wayland")) return true;
    }
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    std::fputs(
        "novra: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "try: xvfb-run -a novra\n",
        stderr);
    return false;
}

QSize NovraApp::mainWindowSize(QSize available) {
    // The order matters: the size is cut to the screen first and then raised to the minimum, so on
    // a screen smaller than the minimum the minimum wins and the window is larger than the screen.
    return kMainWindowSize.boundedTo(available).expandedTo(kMainWindowMinimumSize);
}

// The order of the locals below is also their order of destruction in reverse: app goes before
// context, which its destructor still uses, and before instance, whose signal it receives.
int NovraApp::main(QApplication& application) {
    QApplication::setApplicationName("Novra");
    QApplication::setApplicationVersion(QStringLiteral(NOVRA_VERSION));
    setApplicationBuildNumber(QStringLiteral(NOVRA_BUILD_NUMBER));
    QGuiApplication::setDesktopFileName("novra");
    // Closing the last window must not end the event loop by itself: lastWindowClosed is passed to
    // lifecycle_ instead, and the process ends through NovraApp::exit.
    QApplication::setQuitOnLastWindowClosed(false);
    ensureIconTheme();
    // The design system's light or dark palette, as the desktop's palette asks, for every window.
    const auto desktopPalette = Palette::followDesktop();

    // Without a history nothing may run: the process ends before any socket or main window exists, and
    // the user started from the launcher, who sees no standard error, is told in a dialog first.
    auto history = openHistoryContainerOrExit(historyContainerPath(), [](const std::string& error) {
        // Nobody could see or answer a dialog on a platform that draws nowhere.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
        // No AppContext exists yet, so the dialog gets its language from a manager of its own,
        // made straight from the stored preferences.
        const LocalizationManager language(standardPreferences());
        makeHistoryUnavailableMessage(QString::fromStdString(error))->exec();
    });

    const Launch launch = parseArguments(application.arguments());
    SingleInstance instance;
    // Only the primary instance goes on. When the link was handed over, this process has nothing
    // left to do and reports success; its link reaches the other one through messageReceived and
    // handleMessage.
    switch (instance.claimOrHandOver(launch.link)) {
        case SingleInstance::Outcome::handedOver:
            return EXIT_SUCCESS;
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "novra: %s\n", instance.error().toLocal8Bit().constData());
            return EXIT_FAILURE;
        case SingleInstance::Outcome::primary:
            break;
    }

    AppContext context(standardPreferences(), std::move(history));
    IdentifierExposureFilter::installIfRequested();
    NovraApp app(context, launch);
    QObject::connect(&instance, &SingleInstance::messageReceived, &app, &NovraApp::handleMessage);
    PowerOffMonitor powerOff;
    app.start(&powerOff);
    return application.exec();
}

NovraApp::NovraApp(AppContext& context, Launch launch, QObject* parent)
    : QObject(parent),
      context_(context),
      launch_(std::move(launch)),
      lifecycle_(context.defaults, *this, context.removalRuns),
      onboardingDone_(context.defaults.boolValue(kOnboardingCompletedKey).value_or(false)),
      unusablePreferences_(unusablePreferenceFiles()) {
    // The handler captures this, so the destructor takes it out again; context_ outlives this
    // object.
    context_.localization.setChangeHandler([this] { retranslate(); });
    // Before any window: an element Qt made for a widget (a choice box) is kept, not made again.
    installDesignAccessibility();
    // A grant given in the gate, an expiry found by revalidation or a revocation re-chooses the branch.
    // Queued, so the gate whose button granted access is not deleted under its own click.
    homeObserver_ = context_.homeAccess.observers().observe([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, not when the change was reported: several
                // reports in a row cause at most one rebuild per real change of branch, and none
                // while the main window is closed. A window opened later chooses its branch
                // itself.
                if (mainWindow_ && chooseBranch() != branch_) rebuildRootContent();
            },
            Qt::QueuedConnection);
    });
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { lifecycle_.lastWindowClosed(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) handleActivation();
    });
    // The history, asked for from the Clean landing's notice of an automatic run.
    connect(&context_.dashboard, &DashboardViewModel::activityRequested, this, [this] {
        // openSettings makes the window and its content before it returns, so the lookup below
        // finds the root view even when settings were not open.
        openSettings();
        if (auto* root = settingsWindow_->findChild<SettingsRootView*>())
            root->tabs()->setCurrentIndex(SettingsRootView::activity);
    });
}

NovraApp::~NovraApp() {
    // Both callbacks into this object are removed first, so that nothing that happens while the
    // windows are deleted can call retranslate or the home access observer on a half-destroyed
    // object.
    context_.localization.setChangeHandler(nullptr);
    context_.homeAccess.observers().stopObserving(homeObserver_);
    // The windows have no parent and must be deleted here. The destructor of a window does not go
    // through ClosingWindow::closeEvent, so the onClose callbacks do not run.
    delete mainWindow_.data();
    delete settingsWindow_.data();
    delete aboutWindow_.data();
    delete trayPanel_.data();
}

void NovraApp::start(PowerOffMonitor* powerOff) {
    buildTray();
    openMainWindow();
    // Follows openMainWindow because that sets contentView_. It stays null when onboarding or the
    // gate is shown, and the link is then not opened.
    if (!launch_.link.isEmpty() && contentView_) contentView_->openUrl(launch_.link);

    // The launch duties: watch for the machine going down, then start the update checks.
    if (powerOff) {
        connect(powerOff, &PowerOffMonitor::poweringOff, this,
                [this] { lifecycle_.noteSystemPoweringOff(); });
        connect(powerOff, &PowerOffMonitor::terminationRequested, this,
                [this] { lifecycle_.terminateAfterCurrentItems(); });
        powerOff->watchLogind(QDBusConnection::systemBus());
        powerOff->catchTerminationSignals();
    }
    context_.updater.start(launch_.arguments);
}

void NovraApp::handleMessage(const QString& link) {
    // Reopening comes first, since contentView_ exists only while a main window shows the main
    // view. It is therefore tested after this call and not before.
    lifecycle_.reopen();
    // Links reach only the main view: while onboarding or the gate shows, they are not routed.
    if (!link.isEmpty() && contentView_) contentView_->openUrl(link);
}

// Makes the window if there is none, otherwise just shows the existing one without raising it;
// openFromTray adds the activation. mainWindow_ is set early because buildMainMenu and
// rebuildRootContent work on the member.
void NovraApp::openMainWindow() {
    if (!mainWindow_) {
        auto* window = new ClosingWindow<QMainWindow>([this] {
            // Opened again (from the tray panel, the tray menu or a second start), it shows this section.
            if (contentView_) lastSection_ = contentView_->selected();
            mainWindow_ = nullptr;
            contentView_ = nullptr;
        });
        window->setObjectName("main");
        window->setWindowIcon(windowIcon());
        window->setMinimumSize(kMainWindowMinimumSize);
        const QScreen* screen = QGuiApplication::primaryScreen();
        window->resize(screen ? mainWindowSize(screen->availableGeometry().size()) : kMainWindowSize);
        mainWindow_ = window;
        // The branch lives in a host the splash covers when the window opens; a later change of branch
        // (or of language) replaces the branch under it without showing the splash again.
        auto* central = new QWidget(window);
        auto* centralLayout = new QVBoxLayout(central);
        centralLayout->setContentsMargins(0, 0, 0, 0);
        centralLayout->setSpacing(0);
        // Stays above every branch for the whole session: onboarding shown again after a preference file
        // was set aside must not look like a fresh install.
        auto* notice = new InlineNotice(NoticeLook::warning(), central);
        notice->setObjectName("main.preferencesNotice");
        notice->setNotice(preferencesNotice(unusablePreferences_));
        startupNotice_ = notice;
        auto* quitNotice = new InlineNotice(NoticeLook::warning(), central);
        quitNotice->setObjectName("main.quitNotice");
        // A window opened while a quit is already waiting for running work must show that notice
        // too, as showQuitWaiting only reaches a window visible at the time.
        quitNotice->setNotice(lifecycle_.waitsForRuns()
                                  ? std::optional(QString::fromStdString(AppLifecycle::quitWaitingText()))
                                  : std::nullopt);
        quitNotice_ = quitNotice;
        auto* noticeHolder = new QWidget(central);
        auto* noticeLayout = new QVBoxLayout(noticeHolder);
        noticeLayout->setContentsMargins(16, 12, 16, 0);
        noticeLayout->addWidget(notice);
        noticeLayout->addWidget(quitNotice);
        noticeHolder_ = noticeHolder;
        // Needs both notices and noticeHolder_ to be set, since it reads their texts to decide
        // whether the holder is shown.
        showMainWindowNotices();
        centralLayout->addWidget(noticeHolder);
        auto* host = new QWidget(central);
        host->setObjectName("main.root");
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        centralLayout->addWidget(host, 1);
        window->setCentralWidget(central);
        // Must be set before rebuildRootContent, which returns without doing anything when there
        // is no host.
        rootHost_ = host;
        buildMainMenu();
        rebuildRootContent();
        // Created after the branch, so that it is stacked above it in the host.
        new SplashOverlay(host);
        centre(window);
    }
    mainWindow_->show();
}

// Onboarding comes before the gate: until it is done, the state of home access is not even asked.
// After that only needsGrant and expired lead to the gate; any other state opens the main view.
NovraApp::Branch NovraApp::chooseBranch() const {
    if (!onboardingDone_) return Branch::onboarding;
    const FolderGrantState home = context_.homeAccess.state();
    if (home == FolderGrantState::needsGrant || home == FolderGrantState::expired)
        return Branch::homeAccessGate;
    return Branch::mainView;
}

// Replaces what the host shows with a new view for the current branch, even when the branch is the
// same. The old section and branch are read before contentView_ is cleared, because they decide at
// the end which section is selected and whether the startup task runs.
void NovraApp::rebuildRootContent(Rebuild rebuild) {
    if (!mainWindow_ || !rootHost_) return;
    applyLayoutDirection(mainWindow_);
    const bool hadMainView = contentView_ != nullptr;
    const SidebarSection shown = hadMainView ? contentView_->selected() : SidebarSection::clean;
    const Branch previous = branch_;
    branch_ = chooseBranch();
    // The same main view in another language: the user stays where they were, and what the startup
    // task did (or what stopped it since, such as an uninstall) is left as it is.
    const bool sameMainView = rebuild == Rebuild::language && hadMainView && branch_ == Branch::mainView &&
                              previous == Branch::mainView;
    QWidget* root = nullptr;
    contentView_ = nullptr;
    switch (branch_) {
        case Branch::onboarding:
            root = new OnboardingFlowView(
                {context_.capabilities, context_.homeAccess, context_.applicationsAccess,
                 context_.grantedRoots, context_.defaults, context_.permissionRequester},
                [this] {
                    // chooseBranch looks at this member, which is read from the preferences only
                    // in the constructor; without setting it here the rebuild would choose
                    // onboarding again.
                    onboardingDone_ = true;
                    rebuildRootContent();
                });
            mainWindow_->setWindowTitle("Novra");
            break;
        case Branch::homeAccessGate:
            root = new HomeAccessGateView(context_.homeAccess);
            mainWindow_->setWindowTitle("Novra");
            break;
        case Branch::mainView: {
            auto* view =
                new ContentView(context_.localization, context_.maintenance, sectionScreens(context_));
            connect(view, &ContentView::titleChanged, mainWindow_, &QWidget::setWindowTitle);
            connect(view, &ContentView::settingsRequested, this, &NovraApp::openSettings);
            // Set by hand once, as the view may have had its title before the signal was
            // connected.
            mainWindow_->setWindowTitle(view->title());
            contentView_ = view;
            root = view;
            break;
        }
    }
    QLayout* hostLayout = rootHost_->layout();
    // The new view is already built when the old one is deleted, but joins the layout only
    // afterwards, so the two are never laid out side by side.
    while (QLayoutItem* item = hostLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    hostLayout->addWidget(root);
    root->show();
    if (!contentView_) return;
    // lastSection_ is recorded when the window closes, so it applies only to a main view that did
    // not replace another one. A language change uses the section in shown instead.
    if (!hadMainView && lastSection_ && *lastSection_ != contentView_->selected())
        contentView_->select(*lastSection_);
    if (sameMainView) {
        if (shown != contentView_->selected()) contentView_->select(shown);
        // Returning here keeps a change of language from running the startup task a second time.
        return;
    }
    runStartupTask();
}

void NovraApp::runStartupTask() {
    // Runs each time the main view is shown, never before onboarding has given way to it.
    context_.autoCleanRunner->setContainer(context_.history);
    context_.scheduler.start();
    emit startupTaskRan();
}

// Access can change while the user is in another application, so it is checked again on each
// return. A change in home access reaches homeObserver_, which queues the change of branch.
void NovraApp::handleActivation() {
    context_.homeAccess.revalidate();
    context_.applicationsAccess.revalidate();
    context_.grantedRoots.revalidate();
    QMetaObject::invokeMethod(
        this, [this] { context_.capabilities.refreshFullDiskStatus(); }, Qt::QueuedConnection);
}

// Called for a new window and again by retranslate, which clears the menu bar first. The shortcuts
// with application context also work while the settings or about window is active, as long as the
// main window exists.
void NovraApp::buildMainMenu() {
    QMenu* menu = mainWindow_->menuBar()->addMenu("Novra");
    menu->setObjectName("menu.novra");
    QAction* about = menu->addAction(localizedText("About Novra"), this, &NovraApp::openAbout);
    about->setObjectName("menu.about");
    QAction* updates = menu->addAction(localizedText("Check for Updates…"), this,
                                       [this] { context_.updater.checkForUpdates(); });
    updates->setObjectName("menu.checkForUpdates");
    menu->addSeparator();
    QAction* settings = menu->addAction(localizedText("Settings…"), this, &NovraApp::openSettings);
    settings->setObjectName("menu.settings");
    settings->setShortcut(QKeySequence::Preferences);
    settings->setShortcutContext(Qt::ApplicationShortcut);
    menu->addSeparator();
    QAction* quit =
        menu->addAction(localizedText("Quit Novra"), this, [this] { lifecycle_.requestTerminate(); });
    quit->setObjectName("menu.quit");
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
}

void NovraApp::buildTray() {
    // tray_ stays null without a system tray, and since this runs once at the start, a tray that
    // appears later gets no icon. Other methods test tray_ before they use it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(outlinedTrayIcon(), this);
    tray_->setToolTip("Novra");
    // Held by this object because QSystemTrayIcon does not take ownership of its context menu.
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->setObjectName("tray.menu");
    trayMenu_->addAction(localizedText("Open Novra"), this, &NovraApp::openFromTray)
        ->setObjectName("tray.open");
    // The separator counts as an action: Open is 0, the separator 1 and Quit 2. retranslate finds
    // the entries by these positions, so a change in the order here must be made there too.
    trayMenu_->addSeparator();
    trayMenu_->addAction(localizedText("Quit"), this, &NovraApp::quitFromTray)->setObjectName("tray.quit");
    tray_->setContextMenu(trayMenu_.get());
    // A click opens the panel; a double click (which follows a click) the main window.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) openTrayPanel(tray_->geometry());
        if (reason == QSystemTrayIcon::DoubleClick) {
            if (trayPanel_) trayPanel_->close();
            openFromTray();
        }
    });
    tray_->show();
}

void NovraApp::openFromTray() {
    openMainWindow();
    activate();
}

void NovraApp::quitFromTray() {
    // Marked before the request, so lifecycle_ already knows of the user's choice when it handles
    // the request. The Quit entry of the main menu makes the request without this mark.
    lifecycle_.setUserRequestedQuit();
    lifecycle_.requestTerminate();
}

// The panel is kept between openings and made again only after retranslate has deleted it or at
// first use. An empty icon rectangle means the tray does not say where its icon is.
void NovraApp::openTrayPanel(QRect icon) {
    if (!trayPanel_) {
        QWidget* panel = makeTrayPanel(
            context_,
            [this] {
                // The main window takes over from the popup.
                if (trayPanel_) trayPanel_->close();
                openFromTray();
            },
            [this] { quitFromTray(); });
        // Makes the panel a top-level window with the popup's flags, whatever parent it was made
        // with.
        panel->setParent(nullptr, TrayPanelView::kWindowFlags);
        panel->setWindowIcon(windowIcon());
        applyLayoutDirection(panel);
        trayPanel_ = panel;
    }
    const QScreen* screen =
        icon.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(icon.center());
    // screenAt gives null when the centre of the icon lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The panel grows to show its whole content, within the screen; only what the screen cannot hold scrolls.
    QSize size = trayPanel_->sizeHint().expandedTo(trayPanel_->minimumSizeHint());
    if (screen) size = size.boundedTo(screen->availableGeometry().size());
    trayPanel_->resize(size);
    // Uses the size the panel really has after the resize, which its own size limits may have
    // changed.
    if (screen) trayPanel_->move(trayPanelPosition(icon, trayPanel_->size(), screen->availableGeometry()));
    trayPanel_->show();
    trayPanel_->raise();
    trayPanel_->activateWindow();
}

// For an available area of 1920 by 1040 at 0,0, a 360 by 500 panel and a 24 by 24 icon at
// 1800,1048, centring gives x 1632. Below the icon y would be 1072 and the panel would end at
// 1572, so it goes above, at 548. The clamps then limit x to 1560 and y to 540.
QPoint NovraApp::trayPanelPosition(QRect icon, QSize size, QRect available) {
    QPoint place;
    if (icon.isEmpty()) {
        // Without an icon position the panel goes to the top right corner. QRect::right() is the
        // last column inside, one less than left plus width, hence the + 1 here and in the limits
        // below.
        place = QPoint(available.right() + 1 - size.width(), available.top());
    } else {
        place = QPoint(icon.left() + (icon.width() - size.width()) / 2, icon.bottom() + 1);
        if (place.y() + size.height() > available.bottom() + 1) place.setY(icon.top() - size.height());
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. A panel wider or higher than the area then starts at its left or top edge.
    place.setX(std::clamp(place.x(), available.left(),
                          std::max(available.left(), available.right() + 1 - size.width())));
    place.setY(std::clamp(place.y(), available.top(),
                          std::max(available.top(), available.bottom() + 1 - size.height())));
    return place;
}

void NovraApp::openSettings() {
    if (!settingsWindow_) {
        auto* window = new ClosingWindow<WindowBackground>([this] { settingsWindow_ = nullptr; });
        window->setObjectName("settings");
        window->setWindowIcon(windowIcon());
        // Read as a window, and closed by Escape or Ctrl+W like any preferences window.
        installDesignAccessibility();
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
            connect(new QShortcut(keys, window), &QShortcut::activated, window, &QWidget::close);
        new QVBoxLayout(window);
        window->layout()->setContentsMargins(0, 0, 0, 0);
        // Set before the content is built, because rebuildSettingsContent does nothing without the
        // window and fills the layout added above.
        settingsWindow_ = window;
        rebuildSettingsContent();
        window->resize(kSettingsWindowSize);
        centre(window);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void NovraApp::rebuildSettingsContent() {
    if (!settingsWindow_) return;
    applyLayoutDirection(settingsWindow_);
    settingsWindow_->setWindowTitle(localizedText("Settings"));
    QLayout* layout = settingsWindow_->layout();
    // The tab shown and the focus are carried over from the old content to the new. On first
    // opening the layout is empty, so the first tab is shown and the focus is left alone.
    int shownTab = 0;
    bool hadFocus = false;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (auto* old = qobject_cast<SettingsRootView*>(item->widget())) {
            shownTab = old->tabs()->currentIndex();
            // Asked before the old content is hidden, since hiding a widget takes the focus from
            // it. With no focus widget at all the answer is false.
            hadFocus = old->isAncestorOf(QApplication::focusWidget());
        }
        // Later: the change of language that leads here may come from a click inside the old content.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* root = new SettingsRootView(appSettingsContext(context_), [this] { quitFromTray(); });
    root->tabs()->setCurrentIndex(shownTab);
    layout->addWidget(root);
    // A person who chose a language with the keys goes on where they were.
    if (hadFocus) root->tabs()->currentWidget()->setFocus(Qt::OtherFocusReason);
}

void NovraApp::openAbout() {
    if (!aboutWindow_) {
        auto* window = new ClosingWindow<WindowBackground>([this] { aboutWindow_ = nullptr; });
        window->setObjectName("about");
        window->setWindowIcon(windowIcon());
        // Read as a window named by its title, and closed by Escape or Ctrl+W.
        installDesignAccessibility();
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
            connect(new QShortcut(keys, window), &QShortcut::activated, window, &QWidget::close);
        auto* layout = new QVBoxLayout(window);
        // Ties the window to the size its content asks for: the user cannot resize it, and it
        // adapts when retranslate puts in content of another length.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        aboutWindow_ = window;
        rebuildAboutContent();
        window->adjustSize();
        centre(window);
    }
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
}

void NovraApp::rebuildAboutContent() {
    if (!aboutWindow_) return;
    applyLayoutDirection(aboutWindow_);
    aboutWindow_->setWindowTitle(localizedText("About Novra"));
    QLayout* layout = aboutWindow_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(new AboutView);
}

void NovraApp::applyLayoutDirection(QWidget* window) const {
    // Child widgets inherit the direction unless they set their own, so setting it on the window
    // is enough.
    window->setLayoutDirection(context_.localization.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Brings everything already on screen into the new language. The two notices lie outside the
// replaced branch, so their texts are set again in place; the other contents are rebuilt. The
// settings and about rebuilds return at once when their window is closed.
void NovraApp::retranslate() {
    if (startupNotice_) startupNotice_->setNotice(preferencesNotice(unusablePreferences_));
    // Only a notice that is showing gets a new text. Setting it regardless would announce a
    // waiting quit that nobody asked for.
    if (quitNotice_ && !quitNotice_->text().isEmpty())
        quitNotice_->setNotice(QString::fromStdString(AppLifecycle::quitWaitingText()));
    // Done before the views are rebuilt, so that the new main view reads the task texts in the new
    // language.
    context_.maintenance.rebuildTaskTexts();
    // Every branch is built anew in the new language; the main view stays on the section shown.
    if (mainWindow_) {
        mainWindow_->menuBar()->clear();
        buildMainMenu();
        rebuildRootContent(Rebuild::language);
    }
    rebuildSettingsContent();
    rebuildAboutContent();
    // The panel is built anew in the new language when it next opens.
    delete trayPanel_.data();
    if (tray_) {
        const QList<QAction*> actions = trayMenu_->actions();
        actions[0]->setText(localizedText("Open Novra"));
        actions[2]->setText(localizedText("Quit"));
    }
}

// Availability is asked anew on each call because the tray can go away during the session; tray_
// alone only tells that there was one at the start.
bool NovraApp::hasSystemTray() const { return tray_ && QSystemTrayIcon::isSystemTrayAvailable(); }

// The tray panel does not count as a window here. A minimised window does, since Qt still reports
// it as visible.
bool NovraApp::hasVisibleWindows() const {
    for (const QWidget* window :
         {static_cast<QWidget*>(mainWindow_.data()), settingsWindow_.data(), aboutWindow_.data()}) {
        if (window && window->isVisible()) return true;
    }
    return false;
}

void NovraApp::closeVisibleWindows() {
    for (QWidget* window :
         {static_cast<QWidget*>(mainWindow_.data()), settingsWindow_.data(), aboutWindow_.data()}) {
        // Closing clears the owner's member pointer through onClose, but the loop runs over copies
        // taken beforehand, and deletion is deferred, so the remaining entries stay valid.
        if (window && window->isVisible()) window->close();
    }
}

// Prefers the main window. Without it, the about window wins over settings when both are visible,
// because the later one in the list overwrites the earlier.
void NovraApp::activate() {
    QWidget* window = mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr;
    if (!window) {
        for (QWidget* other : {settingsWindow_.data(), aboutWindow_.data()}) {
            if (other && other->isVisible()) window = other;
        }
    }
    if (!window) return;
    // Brings a minimised window back, which raising alone would not do.
    window->showNormal();
    window->raise();
    window->activateWindow();
}

// Only builds the box; runQuitNotice shows it and recognises the quit button by its object name,
// so that name must be the same in both.
std::unique_ptr<QMessageBox> NovraApp::makeQuitNotice(const AppLifecycle::QuitNotice& notice,
                                                      QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName("quitNotice");
    box->setIconPixmap(QPixmap::fromImage(leafImage(
        QSizeF(40 * kLeafAspectRatio, 40), Palette::brandGradient(QRectF(0, 0, 40 * kLeafAspectRatio, 40)),
        box->devicePixelRatioF())));
    box->setWindowTitle("Novra");
    box->setText(QString::fromStdString(notice.message));
    box->setInformativeText(QString::fromStdString(notice.informativeText));
    QPushButton* keep = box->addButton(QString::fromStdString(notice.keepButton), QMessageBox::AcceptRole);
    keep->setObjectName("quitNotice.keep");
    QPushButton* quit = box->addButton(QString::fromStdString(notice.quitButton), QMessageBox::RejectRole);
    quit->setObjectName("quitNotice.quit");
    // Enter, Escape and closing the box all mean keep, so quitting takes a deliberate press of the
    // other button.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    return box;
}

std::unique_ptr<QMessageBox> NovraApp::makeHistoryUnavailableMessage(const QString& fault) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, "Novra",
                                             localizedText("Novra can’t open its history"));
    box->setObjectName("historyUnavailable");
    // The fault names the file: shown at once, not behind a details button.
    box->setInformativeText(localizedText("Novra records everything it removes and cannot run without its "
                                          "history, so it will quit now.") +
                            "\n\n" + fault);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

// Gives one sentence per file, each on its own line. A file with a setAsideAs path was moved away
// and replaced by defaults; one without it leaves the settings in memory for this session only. No
// files give no value, which leaves the notice empty.
std::optional<QString> NovraApp::preferencesNotice(const std::vector<UnusablePreferenceFile>& files) {
    QStringList sentences;
    for (const UnusablePreferenceFile& file : files) {
        sentences.append(
            file.setAsideAs
                ? localizedText("Your settings file %1$@ could not be read, so Novra started with "
                                "its default settings. The file was set aside as %2$@.",
                                {file.path, *file.setAsideAs})
                : localizedText("Your settings file %@ could not be used, so Novra keeps its "
                                "settings only until it quits.",
                                {file.path}));
    }
    if (sentences.isEmpty()) return std::nullopt;
    return sentences.join('\n');
}

AppLifecycle::NoticeChoice NovraApp::runQuitNotice(const AppLifecycle::QuitNotice& notice) {
    // A hidden or closed main window is not used as parent; the box then stands on its own.
    const auto box =
        makeQuitNotice(notice, mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr);
    box->exec();
    // Anything but the quit button, also no button at all, counts as keep.
    return box->clickedButton() == box->findChild<QPushButton*>("quitNotice.quit")
               ? AppLifecycle::NoticeChoice::quit
               : AppLifecycle::NoticeChoice::keepInMenuBar;
}

void NovraApp::showTrayMessage(const AppLifecycle::TrayMessage& message) {
    if (!tray_) return;
    // The message asks to be shown for 10'000 milliseconds, which is ten seconds.
    tray_->showMessage(QString::fromStdString(message.title), QString::fromStdString(message.message),
                       windowIcon(), 10'000);
}

void NovraApp::showMainWindowNotices() {
    if (!noticeHolder_) return;
    // The holder is hidden as a whole when both notices are empty, because its margins would
    // otherwise leave a gap above the branch.
    noticeHolder_->setVisible(!startupNotice_->text().isEmpty() || !quitNotice_->text().isEmpty());
}

// Tells the user in each place that is open: the panel, the main window or both. The tray message
// is sent only when neither is visible, so the same text is not shown twice.
void NovraApp::showQuitWaiting(const std::string& message) {
    const QString text = QString::fromStdString(message);
    auto* panel = qobject_cast<TrayPanelView*>(trayPanel_.data());
    const bool panelShown = panel && panel->isVisible();
    if (panelShown) panel->setQuitNotice(text);
    if (mainWindow_ && mainWindow_->isVisible()) {
        quitNotice_->setNotice(text);
        showMainWindowNotices();
    } else if (!panelShown) {
        // Never a window opened again: without one the quit came from the tray or from closing the last.
        showTrayMessage({"Novra", message});
    }
}

// Queued, so the code that asked for the exit finishes first, and a request made before the event
// loop runs is not lost. application.exec() in main then returns 0 and the locals there are
// destroyed in order.
void NovraApp::exit() {
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace novra
