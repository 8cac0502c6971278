#pragma once
// The sheet that shows one application's uninstall preview before anything is removed: the application
// with what would go to the Trash, a warning while it was running, for an application a package manager
// owns the command that removes it (to copy), the files and leftovers that would move, how many protected
// items stay, and the move
// button behind a confirmation. After a run that was not a complete success it lists what was left and
// why; a refusal because the application runs shows in the quit card. Window-modal over the Apps screen;
// it removes nothing itself: every button calls the screen's model.

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "app/core/model/operation_outcome.h"
#include "app/features/apps/model/uninstall_preview.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace novra {

class ApplicationsViewModel;
class ByteHeroMetric;
class CandidateListModel;
class CandidateListView;
class GlassCard;
class GradientButtonStyle;
class HiddenProtectedSummary;
class InlineNotice;
class LocalizationManager;
class NovraSpinner;
class ReviewBar;
class SymbolLabel;
class TextLabel;

class UninstallPreviewSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{620, 480};
    static constexpr QSize kIdealSize{680, 640};
    static constexpr QSize kMaximumSize{820, 720};

    // `model` and `loc` must outlive the sheet; the model must hold a preview.
    UninstallPreviewSheet(ApplicationsViewModel& model, const LocalizationManager& loc,
                          QWidget* parent = nullptr);

    // Follows the model: a new preview, the run's state, its results, the quit card and the error line.
    void refresh();

    const UninstallPreview& preview() const { return preview_; }
    GradientButtonStyle* moveButton() const { return move_; }
    QPushButton* closeButton() const { return close_; }
    TextLabel* summaryLabel() const { return summary_; }
    CandidateListView* candidateList() const { return list_; }
    GlassCard* runningBanner() const { return running_; }
    TextLabel* runningTitle() const { return runningTitle_; }
    HiddenProtectedSummary* protectedSummary() const { return protectedSummary_; }
    GlassCard* quitCard() const { return quitCard_; }
    // The command that removes an application a package manager owns, with its copy button.
    GlassCard* commandCard() const { return commandCard_; }
    TextLabel* commandText() const { return commandText_; }
    QPushButton* copyCommandButton() const { return copyCommand_; }
    TextLabel* quitText() const { return quitText_; }
    GlassCard* resultsCard() const { return results_; }
    TextLabel* resultsHeading() const { return resultsHeading_; }
    InlineNotice* errorLine() const { return error_; }
    DestructiveConfirmationSheet* confirmation() const { return confirmation_.sheet(); }

    // Escape or closing the window: the preview goes, nothing else happens.
    void reject() override;

private:
    void showPreview(const UninstallPreview& preview);
    void showRunState();
    void showQuitPhase();
    void showResults();
    void growToContent();
    DestructiveConfirmationSheet* makeConfirmation();

    ApplicationsViewModel& model_;
    const LocalizationManager& loc_;
    UninstallPreview preview_;
    std::optional<std::vector<OperationResult>> shownResults_;

    QPushButton* close_;
    QLabel* icon_;
    ByteHeroMetric* header_;
    GlassCard* running_;
    SymbolLabel* runningSymbol_;
    TextLabel* runningTitle_;
    TextLabel* runningNote_;
    GlassCard* quitCard_;
    NovraSpinner* quitSpinner_;
    SymbolLabel* quitSymbol_;
    TextLabel* quitText_;
    GlassCard* commandCard_;
    TextLabel* commandCaption_;
    TextLabel* commandText_;
    QPushButton* copyCommand_;
    TextLabel* copied_;
    CandidateListModel* candidates_;
    CandidateListView* list_;
    HiddenProtectedSummary* protectedSummary_;
    GlassCard* results_;
    SymbolLabel* resultsSymbol_;
    TextLabel* resultsHeading_;
    QVBoxLayout* resultRows_;
    QScrollArea* resultsScroll_;
    InlineNotice* error_;
    ReviewBar* bar_;
    TextLabel* summary_;
    GradientButtonStyle* move_;
    ConfirmationPresenter confirmation_;
};

}  // namespace novra
