#pragma once
// The sheet through which the user removes Novra: it says what goes and what stays (and, when a package
// manager or an administrator installed Novra, the command that removes the program), starts the
// uninstaller and then
// shows one page per phase (confirmation, running, finished, finished with issues, failed) until Novra
// quits or the user closes it. 460 wide, as tall as its page; it cannot be closed while a step runs.
// Escape is "Cancel" on the confirmation page and "Close" on the failed page; Return presses only the
// focused button. Leaving a running phase is announced to assistive technologies.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/model/self_uninstaller.h"
#include "app/ui/design/confirmation_dialog.h"

class QVBoxLayout;

namespace novra {

class Announcer;
class AccessibleAnnouncer;

class SelfUninstallSheet : public ConfirmationDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr const char* kConfirmName = "selfUninstall.confirm";
    static constexpr const char* kCancelName = "selfUninstall.cancel";
    static constexpr const char* kTryAgainName = "selfUninstall.tryAgain";
    static constexpr const char* kCloseName = "selfUninstall.close";
    static constexpr const char* kQuitName = "selfUninstall.quit";
    static constexpr int kListedFailures = 4;

    enum class Page { confirmation, running, finished, finishedWithIssues, failed };

    struct Services {
        // Where Novra is installed: whether the run moves its program files, or which command removes
        // them.
        std::function<SelfInstallation()> installation;
        // The dependencies of one run, made when it starts.
        std::function<SelfUninstaller::Dependencies()> dependencies;
        // True while a removal run is under way: the uninstall does not start then (its quit would
        // cut that run short).
        std::function<bool()> removalBusy;
        // "Quit Novra": quits for real.
        std::function<void()> quit;
        // Where announcements go; none: the sheet's own accessible status label.
        Announcer* announcer = nullptr;
    };

    // `uninstaller` outlives the sheet (the General tab keeps it).
    SelfUninstallSheet(SelfUninstaller& uninstaller, Services services, QWidget* parent = nullptr);
    ~SelfUninstallSheet() override;

    Page page() const { return page_; }
    // True after an attempt while a removal run was under way; cleared by the next attempt.
    bool waitingForRemoval() const { return removalBusy_; }

    // "Uninstall and Quit" and "Try Again": runs, unless a removal run is under way.
    void startUninstall();
    // What leaving a running phase says aloud; nothing for other changes.
    static std::optional<QString> announcement(const SelfUninstaller::Phase& old,
                                               const SelfUninstaller::Phase& now,
                                               const std::optional<SelfUninstallReport>& report);

    void reject() override;

protected:
    // Escape is "Cancel" or "Close"; the other pages have neither.
    bool escapeCancels() const override { return page_ == Page::confirmation || page_ == Page::failed; }
    void closeEvent(QCloseEvent* event) override;

private:
    void phaseChanged();
    void showPage();
    QWidget* confirmationPage();
    QWidget* runningPage();
    QWidget* finishedPage();
    QWidget* issuesPage();
    QWidget* failedPage();
    // The command that removes the program, selectable, under `stack`; nothing when there is none.
    void addRemovalCommand(QVBoxLayout* stack, const std::string& command);
    // The word shown where "Uninstall and Quit" or "Try Again" was refused while a removal runs.
    void addRemovalBusyNotice(QVBoxLayout* stack);
    void fitToPage();

    SelfUninstaller& uninstaller_;
    Services services_;
    std::unique_ptr<AccessibleAnnouncer> ownAnnouncer_;
    SelfUninstaller::Phase shownPhase_;
    Page page_ = Page::confirmation;
    bool removalBusy_ = false;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
};

}  // namespace novra
