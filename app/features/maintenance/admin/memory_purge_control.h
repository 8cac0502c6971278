#pragma once
// The small control that frees inactive memory through the privileged helper: a title, a status line
// and one trailing button that follows the helper's state (install it, see how it is allowed, run the
// purge, or nothing possible), a spinner while the purge runs, and the last message under the row.
// Each placed control owns its own view model; it reads the helper's availability each time it is
// shown. Its objectName is "clean.freeMemory"; its parts are "clean.freeMemory.<part>".

#include <QWidget>

#include "app/features/maintenance/admin/model/admin_tasks_view_model.h"
#include "platform/access/settings_opener.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace novra {

class InlineNotice;

class MemoryPurgeControl : public QWidget {
    Q_OBJECT
public:
    // The address of the system's login-items settings; here it is only logged, and the control
    // explains instead how an administrator allows this account to use the helper.
    static constexpr char kLoginItemsAddress[] =
        "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

    // `settings` outlives the control.
    MemoryPurgeControl(AdminServices services, SettingsOpener& settings, QWidget* parent = nullptr);

    AdminTasksViewModel& model() { return *model_; }
    // Reads the helper's availability into the model.
    void refresh();

    // How an administrator lets this account use the helper, shown after "Open Login Items", with the
    // command that does it for `userName` on a line of its own (a command reads left to right in
    // every language).
    static QString approvalExplanation();
    static QString approvalCommand(const QString& userName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void update();
    void buttonPressed();

    AdminTasksViewModel* model_;
    SettingsOpener& settings_;
    QLabel* status_;
    QStackedWidget* trailing_;
    QPushButton* button_;
    QWidget* spinnerFrame_;
    QLabel* approvalHelp_;
    QLabel* approvalCommand_;
    InlineNotice* toast_;
    bool approvalHelpRequested_ = false;
};

}  // namespace novra
