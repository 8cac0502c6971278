#pragma once
// The AI Data section of the main window: scans the home folder for what AI chat apps and coding tools
// keep there, shows it tool by tool and category by category (protected places as locked rows), lets the
// user tick what should go and, after a confirmation that warns about histories, models and running tools,
// moves it to the Trash. All state lives in the screen's AIDataViewModel.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/history/history_container.h"
#include "app/features/ai_data/model/ai_data_view_model.h"
#include "app/ui/design/move_confirmation.h"
#include "app/ui/design/review_screen.h"

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace novra {

class GradientButtonStyle;
class InlineNotice;
class HeroState;
class LocalizationManager;
class ReviewBar;
class SandboxHomeAccess;
class TextLabel;

// What the AI Data screen is built from; every reference must outlive the view.
struct AIDataViewContext {
    ScreenServices services;
    const LocalizationManager& loc;
    SandboxHomeAccess& homeAccess;
    // The history the model records into; none means nothing can be removed.
    std::shared_ptr<const HistoryContainer> history;
    AIDataSources sources = {};
    int sizeColumnWidth = 104;
};

class AIDataView : public ReviewScreen {
    Q_OBJECT
public:
    enum class Page { homePrompt, idle, scanning, empty, results };

    explicit AIDataView(AIDataViewContext context, QWidget* parent = nullptr);
    ~AIDataView() override;

    AIDataViewModel& model() { return *model_; }
    Page page() const { return page_; }
    InlineNotice* loadErrorLine() const { return loadError_; }
    // The bottom bar; its error line shows the model's error message.
    ReviewBar* bar() const { return bar_; }
    InlineNotice* errorLine() const;
    // What the last move did, on the page the rescan after it shows: in the bar over the results, else
    // under the empty page's message. Hidden until a move ends and again from the next scan or move.
    InlineNotice* movedLine() const;
    // How far the removal run in hand is; shown only while it goes on.
    TextLabel* progressLine() const;
    TextLabel* selectionSummary() const;
    QPushButton* selectAllButton() const { return selectAll_; }
    GradientButtonStyle* moveButton() const;
    QPushButton* newScanButton() const { return newScan_; }
    QWidget* coverage() const { return coverage_; }
    TextLabel* cacheFigure() const { return cacheFigure_; }
    TextLabel* modelsFigure() const { return modelsFigure_; }
    DestructiveConfirmationSheet* confirmation() const { return confirmation_.sheet(); }
    // The move confirmation's title, message and confirm label for the current selection.
    MoveConfirmationTexts confirmationTexts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHomePrompt();
    QWidget* makeIdle();
    QWidget* makeEmpty();
    QWidget* makeResults();
    // `toolName`: the tool the entry belongs to, named in the checkbox's accessible name.
    QWidget* makeRow(const AIDataEntry& entry, const std::string& toolName);
    void rebuildList();
    void orderTabs();
    void refresh() override;

    AIDataViewContext context_;
    AIDataViewModel* model_;
    Page page_ = Page::idle;
    std::size_t homeToken_ = 0;

    QWidget* homePrompt_ = nullptr;
    QWidget* idle_ = nullptr;
    InlineNotice* loadError_ = nullptr;
    QWidget* scanning_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* results_ = nullptr;
    QWidget* coverage_ = nullptr;
    TextLabel* cacheFigure_ = nullptr;
    TextLabel* modelsFigure_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QWidget* listContent_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    ReviewBar* bar_ = nullptr;
    QPushButton* newScan_ = nullptr;
    // The moved line of the results' bar and of the empty page.
    InlineNotice* movedInBar_ = nullptr;
    InlineNotice* movedOnEmpty_ = nullptr;
    // The results the list shows, and each selectable row's checkbox by entry identifier.
    std::vector<AIToolScanResult> shown_;
    std::map<std::string, QCheckBox*> checkboxes_;
    MoveConfirmation confirmation_;
};

}  // namespace novra
