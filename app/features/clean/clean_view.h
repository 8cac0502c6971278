#pragma once
// The Clean section of the main window. It owns the screen's view model and shows, by the model's phase,
// the landing (idle), the scan and its review (scanning, review; an empty state when a review has nothing
// to offer), the progress of the removal (executing) and its result (done). Each time it comes on screen
// it gives both models the history, starts a quick clean that was asked for, or the first scan when the
// creator asked for it; a quick clean asked for while it shows starts at once. It presents the screen's
// three confirmations (moving to the Trash, the quick clean's permanent deletion, emptying the Trash),
// closes them when it leaves the screen, shows the model's notices, and lets the review prompt know when
// a cleanup freed space.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/features/clean/model/clean_view_model.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace novra {

class AccessibleAnnouncer;
class CleanExecutingView;
class CleanLandingView;
class CleanResultView;
class CleanReviewView;
class DashboardViewModel;
class HeroState;
class LocalizationManager;
class TrashTask;
class InlineNotice;

// What the Clean screen is built from; every reference must outlive the view.
struct CleanViewContext {
    ScreenServices services;
    // The shared maintenance model the screen also presents.
    TrashTask& maintenance;
    const LocalizationManager& loc;
    DashboardViewModel& dashboard;
    // The history both models record into; none means no history store, so nothing can be removed.
    std::shared_ptr<const HistoryContainer> history;
    // Empty members take the live scan, finders and Trash.
    CleanSources sources = {};
    // The application's short version, for the review prompt.
    std::optional<std::string> version = std::nullopt;
    // Builds the task cards for the landing (true) or the result (false); empty: the screen shows none.
    std::function<QWidget*(bool landing)> taskCards = {};
    // Makes the confirmation sheet of the shared Trash task (`services.maintenance`) as a child of `parent`.
    std::function<DestructiveConfirmationSheet*(QWidget* parent)> makeTrashConfirmation = {};
};

class CleanView : public QWidget {
    Q_OBJECT
public:
    enum class Page { landing, review, empty, executing, result };

    CleanView(CleanViewContext context, bool autoStartScan, QWidget* parent = nullptr);
    ~CleanView() override;

    CleanViewModel& model() { return *model_; }
    bool autoStartScan() const { return autoStartScan_; }
    // A change to true starts a scan from idle (the "preview" link), whether or not one started before.
    void setAutoStartScan(bool on);
    bool didAutoStart() const { return didAutoStart_; }

    Page page() const { return page_; }
    QWidget* pageWidget() const { return pageWidget_; }
    CleanLandingView* landing() const;
    CleanReviewView* review() const;
    HeroState* emptyState() const;
    CleanExecutingView* executing() const;
    CleanResultView* result() const;
    // The model's last notice ("History unavailable; …"); hidden when it has none.
    InlineNotice* notice() const { return notice_; }
    QString noticeText() const;
    // The button that starts a new scan from a review; shown over the review page only.
    QPushButton* reviewNewScanButton() const { return reviewNewScan_; }
    // The open confirmations, or null.
    DestructiveConfirmationSheet* moveConfirmation() const { return moveConfirmation_.sheet(); }
    DestructiveConfirmationSheet* quickCleanConfirmation() const { return quickCleanConfirmation_.sheet(); }
    DestructiveConfirmationSheet* trashConfirmation() const { return trashConfirmation_.sheet(); }
    const RequestsReviewAfterSuccess& reviewPrompt() const { return reviewPrompt_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the review's New Scan button at the page's top trailing corner while a review shows.
    void placeReviewNewScan();
    void runStartSteps();
    void phaseChanged(CleanViewModel::Phase phase);
    void modelChanged();
    Page pageFor(CleanViewModel::Phase phase) const;
    void showPage(Page page);
    QWidget* buildPage(Page page);
    QWidget* buildEmptyState();
    void updateNotice();
    DestructiveConfirmationSheet* makeMoveConfirmation();
    DestructiveConfirmationSheet* makeQuickCleanConfirmation();

    CleanViewContext context_;
    TrashTask& trashTask_;
    std::unique_ptr<CleanViewModel> model_;
    RequestsReviewAfterSuccess reviewPrompt_;
    bool autoStartScan_;
    bool didAutoStart_ = false;

    QVBoxLayout* layout_;
    // Holds the page of the phase; a phase change cross-fades it.
    QWidget* pageArea_;
    QVBoxLayout* pageLayout_;
    InlineNotice* notice_;
    Page page_ = Page::landing;
    QWidget* pageWidget_ = nullptr;
    QPushButton* reviewNewScan_ = nullptr;
    // Declared after the model: the sheets read it and go first.
    ConfirmationPresenter moveConfirmation_;
    ConfirmationPresenter quickCleanConfirmation_;
    ConfirmationPresenter trashConfirmation_;
    std::unique_ptr<AccessibleAnnouncer> announcer_;
};

}  // namespace novra
