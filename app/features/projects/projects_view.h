#pragma once
// The Projects section of the main window: offers the usual project folders of the home folder, searches
// them (or a folder the user chooses) for build artifacts, lists what it finds largest first, lets the user
// mark artifacts and, after a confirmation, moves the marked ones to the Trash. All state lives in the
// screen's ProjectsViewModel; the view keeps only the suggested folders.

#include <QPixmap>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/history/history_container.h"
#include "app/features/projects/model/projects_view_model.h"
#include "app/ui/design/move_confirmation.h"
#include "app/ui/design/review_screen.h"

class QPushButton;

namespace novra {

class ByteHeroMetric;
class CandidateListModel;
class CandidateListView;
class FolderPicker;
class GradientButtonStyle;
class HeroState;
class InlineNotice;
class LocalizationManager;
class ReviewBar;
class TextLabel;

// What the Projects screen is built from; every reference must outlive the view.
struct ProjectsViewContext {
    ScreenServices services;
    const LocalizationManager& loc;
    // The history the model records into; none means nothing can be removed.
    std::shared_ptr<const HistoryContainer> history;
    ProjectsSources sources = {};
    // The folder panel; null: the desktop's.
    FolderPicker* picker = nullptr;
    // The folders the landing offers; empty: the usual project folders of the real home folder.
    std::function<std::vector<std::string>()> suggestedRoots = {};
    int sizeColumnWidth = 104;
};

class ProjectsView : public ReviewScreen {
    Q_OBJECT
public:
    // `incomplete`: nothing found, and some folders could not be read.
    enum class Page { landing, scanning, empty, incomplete, results };

    explicit ProjectsView(ProjectsViewContext context, QWidget* parent = nullptr);
    ~ProjectsView() override;

    ProjectsViewModel& model() { return *model_; }
    Page page() const { return page_; }
    const std::vector<std::string>& suggestedRoots() const { return rootsCache_; }
    CandidateListView* list() const { return list_; }
    CandidateListModel* listModel() const;
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* otherRootButton() const { return otherRoot_; }
    // The bottom bar; its error line shows the model's error message.
    ReviewBar* bar() const { return bar_; }
    // What the last move did, on the page shown after it: in the bar over the results, else under the
    // empty or incomplete page's message. Hidden until a move ends and again from the next search or move.
    InlineNotice* movedLine() const;
    TextLabel* selectionSummary() const;
    InlineNotice* errorLine() const;
    // How far the removal run in hand is; shown only while it goes on.
    TextLabel* progressLine() const;
    GradientButtonStyle* moveButton() const;
    HeroState* landing() const { return landing_; }
    // What the page of a search that found nothing where it could not read everything shows.
    HeroState* incompleteState() const { return incomplete_; }
    ByteHeroMetric* totalMetric() const { return total_; }
    DestructiveConfirmationSheet* confirmation() const { return confirmation_.sheet(); }

    // Asks for a folder in the panel and searches it; a cancelled panel changes nothing.
    void chooseRoot();
    // The words of the move confirmation for the marked artifacts: title, message, confirm label.
    MoveConfirmationTexts confirmationTexts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeLanding();
    QWidget* makeEmpty();
    QWidget* makeIncomplete();
    QWidget* makeResults();
    void refreshLanding();
    void refresh() override;
    void refreshList();
    // The place and picture of each row on screen whose artifact the model no longer lists.
    std::vector<std::pair<QRect, QPixmap>> leavingRows() const;

    ProjectsViewContext context_;
    ProjectsViewModel* model_;
    std::unique_ptr<FolderPicker> ownPicker_;
    std::vector<std::string> rootsCache_;
    Page page_ = Page::landing;

    QWidget* landingPage_ = nullptr;
    HeroState* landing_ = nullptr;
    QWidget* landingActions_ = nullptr;
    QPushButton* scanButton_ = nullptr;
    QPushButton* otherFolder_ = nullptr;
    QPushButton* chooseFirst_ = nullptr;
    QWidget* scanningPage_ = nullptr;
    HeroState* empty_ = nullptr;
    HeroState* incomplete_ = nullptr;
    QWidget* resultsPage_ = nullptr;
    ByteHeroMetric* total_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    CandidateListView* list_ = nullptr;
    ReviewBar* bar_ = nullptr;
    QPushButton* otherRoot_ = nullptr;
    // The moved line of the results' bar, of the empty page and of the incomplete page.
    InlineNotice* movedInBar_ = nullptr;
    InlineNotice* movedOnEmpty_ = nullptr;
    InlineNotice* movedOnIncomplete_ = nullptr;
    // The artifacts the list shows, and the artifact of each row's item.
    std::vector<ProjectArtifact> shown_;
    std::unordered_map<Uuid, std::size_t> rowArtifact_;
    MoveConfirmation confirmation_;
};

}  // namespace novra
