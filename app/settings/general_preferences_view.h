#pragma once
// The General tab: five cards on one scrolling page. Feedback sounds and the notice of a finished
// background cleanup, keeping Novra running in the tray, how often the automatic cleanup runs with its
// last result or next date, the installed version with the update check, and the removal of Novra
// itself. The switches are stored at once in the standard preferences.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace novra {

class AppContext;
class NovraSpinner;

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

    explicit GeneralPreferencesView(AppContext& context, QWidget* parent = nullptr);

    // Reads the schedule and the last automatic run again (on a timer while shown, and on changes).
    void refreshSchedule();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AppContext& context_;
    QComboBox* frequency_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* status_ = nullptr;
    NovraSpinner* spinner_ = nullptr;
    QTimer statusTimer_;
};

}  // namespace novra
