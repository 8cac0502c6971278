#pragma once
// The cards of the system tasks under the Clean screen: repairing preference files, reclaiming Homebrew
// space and emptying the Trash, each with a status line and one button. The landing form is a row of
// compact dark cards over the landing picture; the grid form, under the Clean results, has a heading
// and cards of fixed height in three columns (the Homebrew card only when Homebrew is installed).
//
// The section removes nothing itself: its buttons open the repair and Homebrew sheets or call the
// shared maintenance model, whose confirmations and history rules apply. It shows the model's toasts
// at its bottom edge (a Toast, which dismisses each 2.5 s after it appeared).

#include <QFrame>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/history/history_container.h"
#include "app/core/language/app_language.h"
#include "app/core/maintenance/maintenance_task.h"
#include "app/finders/trash/trash_scanner.h"
#include "app/ui/tasks/screen_services.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace novra {

class GrantedRootStore;
class HomebrewReclaimView;
class LocalizationManager;
class PreferenceRepairSheet;
class SettingsOpener;
class SystemTasksViewModel;
class Toast;

// What the section and its sheets use of the application; the references outlive the section.
struct SystemTasksEnvironment {
    const LocalizationManager& loc;
    GrantedRootStore& roots;
    std::shared_ptr<const HistoryContainer> history;
    ScreenServices services;
    SettingsOpener& settings;
    // Where Homebrew is installed (empty: where it is found on this machine); the maintenance model probes
    // it once for its "Cellar" folder when the section is made.
    std::function<std::string()> homebrewPrefix;
};

class SystemTasksSection : public QWidget {
    Q_OBJECT
public:
    enum class Form { landing, grid };

    static constexpr char kFullDiskAccessAddress[] =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

    SystemTasksSection(SystemTasksViewModel& model, SystemTasksEnvironment environment, Form form,
                       QWidget* parent = nullptr);
    ~SystemTasksSection() override;

    bool landingOverlay() const { return form_ == Form::landing; }
    bool compactGrid() const { return form_ == Form::grid; }
    bool hasHomebrew() const { return hasHomebrew_; }

    // What the Trash card says of `trash`, and the card's subtitle when the last emptying had problems.
    static QString trashStatusLine(const TrashScanner::Summary& trash, AppLanguage language);
    static QString trashCardText(const QStringList& problems, const TrashScanner::Summary& trash,
                                 AppLanguage language);

    // The parts tests look at: the cards' identifiers in order ("repair.preferences", "homebrew",
    // "trash.empty"), the open sheets (or null) and the toast.
    std::vector<QString> cardIdentifiers() const;
    PreferenceRepairSheet* repairSheet() const { return repairSheet_; }
    HomebrewReclaimView* homebrewSheet() const { return homebrewSheet_; }
    Toast* toast() const { return toast_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Card;

    QWidget* makeLanding();
    QWidget* makeGrid();
    // Each card is registered in `cards_` in the order it is made.
    QWidget* makeTaskCard(const MaintenanceTask& task);
    QWidget* makeHomebrewCard();
    QWidget* makeActionControl(const MaintenanceTask& task, Card& card);
    void update();
    void updateRepairSheet(bool shown);
    void openHomebrew();

    SystemTasksViewModel& model_;
    SystemTasksEnvironment environment_;
    Form form_;
    bool hasHomebrew_ = false;
    std::vector<std::unique_ptr<Card>> cards_;
    Toast* toast_;
    PreferenceRepairSheet* repairSheet_ = nullptr;
    HomebrewReclaimView* homebrewSheet_ = nullptr;
};

}  // namespace novra
