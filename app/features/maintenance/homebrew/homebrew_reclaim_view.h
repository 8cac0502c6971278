#pragma once
// The Homebrew reclaim sheet (640 × 560): the folder-access gate when the sandboxed
// application has no grant for the Homebrew folder, the start of a scan, the four sections of what can
// go with a checkbox per item, the move confirmation and the outcome. Every decision lives in its
// HomebrewViewModel, made when the sheet is made; closing the sheet drops a running scan but lets a
// running move finish with its history.

#include <memory>

#include "app/access/change_observers.h"
#include "app/core/history/history_container.h"
#include "app/features/maintenance/homebrew/model/homebrew_view_model.h"
#include "app/ui/design/review_sheet.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace novra {

class GradientButtonStyle;
class GrantedRootStore;
class HeroState;
class LocalizationManager;

// What the sheet reads of the application; the references outlive the sheet.
struct HomebrewSheetEnvironment {
    const LocalizationManager& loc;
    GrantedRootStore& roots;
    std::shared_ptr<const HistoryContainer> history;
    ScreenServices services;
};

class HomebrewReclaimView : public ReviewSheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 560;

    explicit HomebrewReclaimView(HomebrewSheetEnvironment environment, QWidget* parent = nullptr);
    ~HomebrewReclaimView() override;

    HomebrewViewModel& model() { return *model_; }

    // The parts tests look at (and those of ReviewSheet).
    QStackedWidget* mainArea() const { return pages(); }
    QWidget* accessGate() const;
    QPushButton* scanButton() const { return scan_; }
    // The footer's Close, hidden once an outcome shows its own Done.
    QPushButton* closeButton() const { return close_; }
    GradientButtonStyle* moveButton() const { return move_; }
    QLabel* selectedLabel() const { return selected_; }
    HeroState* reclaimedState() const { return reclaimed_; }

    // The start action of "Scan Homebrew": nothing unless the Homebrew folder may be read now.
    void startScan();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();
    DestructiveConfirmationSheet* makeConfirmation();

    HomebrewSheetEnvironment environment_;
    HomebrewViewModel* model_;
    ChangeObservers::Token rootsToken_;
    HeroState* gate_;
    HeroState* idle_;
    QWidget* scanning_;
    HeroState* reclaimed_;
    HeroState* nothing_;
    QPushButton* scan_;
    QPushButton* close_;
    QWidget* footer_;
    QWidget* footerDivider_;
    QLabel* selected_;
    GradientButtonStyle* move_;
};

}  // namespace novra
