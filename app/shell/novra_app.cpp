#include "app/shell/novra_app.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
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
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/localized.h"
#include "app/shell/app_context.h"
#include "app/shell/content_view.h"
#include "app/shell/placeholder_page.h"
#include "app/shell/power_off_monitor.h"
#include "app/shell/provisional_leaf.h"
#include "app/shell/single_instance.h"
#include "app/shell/support/identifier_exposure.h"

namespace novra {

namespace {

QString localizedText(std::string_view english) { return QString::fromStdString(localized(english)); }

QIcon leafIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
        provisional::drawLeaf(painter, box, provisional::brandGradient(box));
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A top-level window that lets go of its owner's pointer the moment it closes and is then deleted, so
// a window asked for right after a close is a new one.
template <class Base>
class ClosingWindow : public Base {
public:
    explicit ClosingWindow(std::function<void()> onClose) : Base(nullptr), onClose_(std::move(onClose)) {
        this->setWindowFlag(Qt::Window);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        Base::closeEvent(event);
        if (!event->isAccepted()) return;
        if (onClose_) std::exchange(onClose_, nullptr)();
        this->deleteLater();
    }

private:
    std::function<void()> onClose_;
};

void centre(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace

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

bool NovraApp::canReachDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("QT_QPA_PLATFORM")) {
        const std::string platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform.starts_with("xcb") && !platform.starts_with("wayland")) return true;
    }
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    std::fputs("novra: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
               "try: xvfb-run -a novra\n",
               stderr);
    return false;
}

void NovraApp::setUpIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder)) paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setThemeName("Adwaita");
}

QSize NovraApp::mainWindowSize(QSize available) {
    return kMainWindowSize.boundedTo(available).expandedTo(kMainWindowMinimumSize);
}

int NovraApp::main(QApplication& application) {
    QApplication::setApplicationName("Novra");
    QGuiApplication::setDesktopFileName("novra");
    QApplication::setQuitOnLastWindowClosed(false);
    setUpIconTheme();

    // Without a history nothing may run: this ends the process before any socket or window exists.
    auto history = openHistoryContainerOrExit();

    const Launch launch = parseArguments(application.arguments());
    SingleInstance instance;
    switch (instance.claimOrHandOver(launch.link)) {
        case SingleInstance::Outcome::handedOver: return EXIT_SUCCESS;
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "novra: %s\n", instance.error().toLocal8Bit().constData());
            return EXIT_FAILURE;
        case SingleInstance::Outcome::primary: break;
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
      onboardingDone_(context.defaults.boolValue(kOnboardingCompletedKey).value_or(false)) {
    context_.localization.setChangeHandler([this] { retranslate(); });
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] { lifecycle_.lastWindowClosed(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) handleActivation();
    });
}

NovraApp::~NovraApp() {
    context_.localization.setChangeHandler(nullptr);
    delete mainWindow_.data();
    delete settingsWindow_.data();
    delete aboutWindow_.data();
}

void NovraApp::start(PowerOffMonitor* powerOff) {
    buildTray();
    openMainWindow();
    if (!launch_.link.isEmpty() && contentView_) contentView_->openUrl(launch_.link);

    // The launch duties: watch for the machine going down, then start the update checks.
    if (powerOff) {
        connect(powerOff, &PowerOffMonitor::poweringOff, this, [this] { lifecycle_.noteSystemPoweringOff(); });
        connect(powerOff, &PowerOffMonitor::terminationRequested, this, [this] {
            lifecycle_.noteSystemPoweringOff();
            lifecycle_.requestTerminate();
        });
        powerOff->watchLogind(QDBusConnection::systemBus());
        powerOff->catchTerminationSignals();
    }
    context_.updater.start(launch_.arguments);
}

void NovraApp::handleMessage(const QString& link) {
    lifecycle_.reopen();
    // Links reach only the main view: while onboarding or the gate shows, they are not routed.
    if (!link.isEmpty() && contentView_) contentView_->openUrl(link);
}

void NovraApp::openMainWindow() {
    if (!mainWindow_) {
        auto* window = new ClosingWindow<QMainWindow>([this] {
            mainWindow_ = nullptr;
            contentView_ = nullptr;
        });
        window->setObjectName("main");
        window->setWindowIcon(leafIcon());
        window->setMinimumSize(kMainWindowMinimumSize);
        const QScreen* screen = QGuiApplication::primaryScreen();
        window->resize(screen ? mainWindowSize(screen->availableGeometry().size()) : kMainWindowSize);
        mainWindow_ = window;
        buildMainMenu();
        rebuildRootContent();
        centre(window);
    }
    mainWindow_->show();
}

void NovraApp::rebuildRootContent() {
    if (!mainWindow_) return;
    applyLayoutDirection(mainWindow_);
    QWidget* root = nullptr;
    contentView_ = nullptr;
    if (!onboardingDone_) {
        // Stands in for the onboarding flow: finishing it shows the main view for this run.
        auto* page = new PlaceholderPage("onboarding", localizedText("Welcome to Novra"), localizedText("This screen is not built yet."));
        auto* next = new QPushButton(localizedText("Continue"), page);
        next->setObjectName("onboarding.continue");
        next->setDefault(true);
        page->actions()->addWidget(next);
        connect(next, &QPushButton::clicked, this, [this] {
            onboardingDone_ = true;
            rebuildRootContent();
        });
        root = page;
        mainWindow_->setWindowTitle("Novra");
    } else {
        // The home-access gate joins here with the folder-access layer; without it the home folder is
        // reached directly, as when not sandboxed.
        auto* view = new ContentView(context_.localization, context_.quickCleanRequest);
        connect(view, &ContentView::titleChanged, mainWindow_, &QWidget::setWindowTitle);
        connect(view, &ContentView::settingsRequested, this, &NovraApp::openSettings);
        mainWindow_->setWindowTitle(view->title());
        contentView_ = view;
        root = view;
    }
    mainWindow_->setCentralWidget(root);  // deletes the branch shown before
    if (contentView_) runStartupTask();
}

void NovraApp::runStartupTask() {
    // Connects the automatic cleanup to the history and starts its schedule once the scheduler exists;
    // it runs each time the main view is shown, never before onboarding has given way to it.
    emit startupTaskRan();
}

void NovraApp::handleActivation() {
    // Revalidates the home, Applications and granted-root access, then the Full Disk Access status,
    // once the folder-access layer exists.
}

void NovraApp::buildMainMenu() {
    QMenu* menu = mainWindow_->menuBar()->addMenu("Novra");
    menu->setObjectName("menu.novra");
    QAction* about = menu->addAction(localizedText("About Novra"), this, &NovraApp::openAbout);
    about->setObjectName("menu.about");
    QAction* updates = menu->addAction(localizedText("Check for Updates…"), this, [this] { context_.updater.checkForUpdates(); });
    updates->setObjectName("menu.checkForUpdates");
    menu->addSeparator();
    QAction* settings = menu->addAction(localizedText("Settings…"), this, &NovraApp::openSettings);
    settings->setObjectName("menu.settings");
    settings->setShortcut(QKeySequence::Preferences);
    settings->setShortcutContext(Qt::ApplicationShortcut);
    menu->addSeparator();
    QAction* quit = menu->addAction(localizedText("Quit Novra"), this, [this] { lifecycle_.requestTerminate(); });
    quit->setObjectName("menu.quit");
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
}

void NovraApp::buildTray() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(leafIcon(), this);
    tray_->setToolTip("Novra");
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->setObjectName("tray.menu");
    trayMenu_->addAction(localizedText("Open Novra"), this, [this] {
        openMainWindow();
        activate();
    })->setObjectName("tray.open");
    trayMenu_->addSeparator();
    trayMenu_->addAction(localizedText("Quit"), this, [this] {
        lifecycle_.setUserRequestedQuit();
        lifecycle_.requestTerminate();
    })->setObjectName("tray.quit");
    tray_->setContextMenu(trayMenu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            openMainWindow();
            activate();
        }
    });
    tray_->show();
}

void NovraApp::openSettings() {
    if (!settingsWindow_) {
        auto* window = new ClosingWindow<QWidget>([this] { settingsWindow_ = nullptr; });
        window->setObjectName("settings");
        window->setWindowIcon(leafIcon());
        new QVBoxLayout(window);
        window->layout()->setContentsMargins(0, 0, 0, 0);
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
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(new PlaceholderPage("settings.content", localizedText("Settings"), localizedText("This screen is not built yet.")));
}

void NovraApp::openAbout() {
    if (!aboutWindow_) {
        auto* window = new ClosingWindow<QWidget>([this] { aboutWindow_ = nullptr; });
        window->setObjectName("about");
        window->setWindowIcon(leafIcon());
        auto* layout = new QVBoxLayout(window);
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
    aboutWindow_->setWindowTitle(localizedText("About Novra"));
    QLayout* layout = aboutWindow_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* page = new PlaceholderPage(
        "about.content", "Novra",
        QString::fromStdString(builtInString(BuiltInStringKey::appTagline, context_.localization.effectiveLanguage())));
    page->setMinimumWidth(360);
    layout->addWidget(page);
}

void NovraApp::applyLayoutDirection(QWidget* window) const {
    window->setLayoutDirection(context_.localization.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void NovraApp::retranslate() {
    // Every branch is built anew in the new language: the main view returns to its first section.
    if (mainWindow_) {
        mainWindow_->menuBar()->clear();
        buildMainMenu();
        rebuildRootContent();
    }
    rebuildSettingsContent();
    rebuildAboutContent();
    if (tray_) {
        const QList<QAction*> actions = trayMenu_->actions();
        actions[0]->setText(localizedText("Open Novra"));
        actions[2]->setText(localizedText("Quit"));
    }
}

bool NovraApp::hasSystemTray() const { return tray_ && QSystemTrayIcon::isSystemTrayAvailable(); }

bool NovraApp::hasVisibleWindows() const {
    for (const QWidget* window : {static_cast<QWidget*>(mainWindow_.data()), settingsWindow_.data(), aboutWindow_.data()}) {
        if (window && window->isVisible()) return true;
    }
    return false;
}

void NovraApp::closeVisibleWindows() {
    for (QWidget* window : {static_cast<QWidget*>(mainWindow_.data()), settingsWindow_.data(), aboutWindow_.data()}) {
        if (window && window->isVisible()) window->close();
    }
}

void NovraApp::activate() {
    QWidget* window = mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr;
    if (!window) {
        for (QWidget* other : {settingsWindow_.data(), aboutWindow_.data()}) {
            if (other && other->isVisible()) window = other;
        }
    }
    if (!window) return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

AppLifecycle::NoticeChoice NovraApp::runQuitNotice(const AppLifecycle::QuitNotice& notice) {
    QMessageBox box(mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr);
    box.setObjectName("quitNotice");
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle("Novra");
    box.setText(QString::fromStdString(notice.message));
    box.setInformativeText(QString::fromStdString(notice.informativeText));
    QPushButton* keep = box.addButton(QString::fromStdString(notice.keepButton), QMessageBox::AcceptRole);
    keep->setObjectName("quitNotice.keep");
    QPushButton* quit = box.addButton(QString::fromStdString(notice.quitButton), QMessageBox::DestructiveRole);
    quit->setObjectName("quitNotice.quit");
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == quit ? AppLifecycle::NoticeChoice::quit : AppLifecycle::NoticeChoice::keepInMenuBar;
}

void NovraApp::exit() {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace novra
