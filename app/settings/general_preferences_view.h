#pragma once
// The General tab: five cards on one scrolling page. Feedback sounds and the notice of a finished
// background cleanup, keeping Novra running in the tray, how often the automatic cleanup runs with its
// last result or next date, the installed version with the update check, and the removal of Novra
// itself. The switches are stored at once in the standard preferences.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <functional>

#include "app/settings/settings_context.h"

namespace novra {

class NovraSpinner;
class SelfUninstaller;
class SelfUninstallSheet;

class GeneralPreferencesView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr const char* kSoundsName = "general.sounds";
    static constexpr const char* kTestSoundName = "general.testSound";
    static constexpr const char* kNotifyName = "general.notifyBackgroundCleanup";
    static constexpr const char* kKeepRunningName = "general.keepRunning";
    static constexpr const char* kFrequencyName = "general.frequency";
    static constexpr const char* kStatusName = "general.scheduleStatus";
    static constexpr const char* kAutomaticChecksName = "general.automaticUpdateChecks";
    static constexpr const char* kCheckNowName = "general.checkNow";
    static constexpr const char* kVersionName = "general.version";
    static constexpr const char* kUninstallName = "general.uninstall";
    static constexpr const char* kUninstallNoteName = "general.uninstallNote";

    // `quit` quits Novra for real, once the self-uninstall is done.
    explicit GeneralPreferencesView(const SettingsContext& context, std::function<void()> quit = {},
                                    QWidget* parent = nullptr);
    // An uninstall sheet still open goes with the tab: it reads the tab's uninstaller.
    ~GeneralPreferencesView() override;

    // The uninstaller the uninstall sheet runs: made at the first opening, kept as long as the tab.
    SelfUninstaller* uninstaller() const { return uninstaller_; }
    // Opens the uninstall sheet over the settings window ("Uninstall Novra…").
    void openUninstallSheet();
    // The open uninstall sheet, or null.
    SelfUninstallSheet* uninstallSheet() const;

    // Reads the schedule and the last automatic run again (on a timer while shown, and on changes).
    void refreshSchedule();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SettingsContext context_;
    std::function<void()> quit_;
    SelfUninstaller* uninstaller_ = nullptr;
    QPointer<SelfUninstallSheet> uninstallSheet_;
    QComboBox* frequency_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* status_ = nullptr;
    NovraSpinner* spinner_ = nullptr;
    QTimer statusTimer_;
};

}  // namespace novra
