#pragma once
// The sheet of the preference repair (560 × 460): a spinner while the scan runs, the list of broken
// preference files with a checkbox each, the selected count and size with the move button, and the
// move confirmation; then the count of files moved. It follows the shared maintenance model and keeps
// no state of its own: Close (Done once the files moved) and Escape run the model's closeRepairSheet.

#include <memory>

#include "app/ui/design/review_sheet.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace novra {

class GradientButtonStyle;
class HeroState;
class LocalizationManager;
class SystemTasksViewModel;

class PreferenceRepairSheet : public ReviewSheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 460;

    // Both must outlive the sheet.
    PreferenceRepairSheet(SystemTasksViewModel& model, const LocalizationManager& loc,
                          QWidget* parent = nullptr);
    ~PreferenceRepairSheet() override;

    // The parts tests look at (and those of ReviewSheet).
    QStackedWidget* body() const { return pages(); }
    GradientButtonStyle* moveButton() const { return move_; }
    QLabel* summaryLabel() const { return summary_; }
    HeroState* doneState() const { return done_; }
    // The header's Close, hidden once the outcome shows its own Done.
    QPushButton* closeButton() const { return close_; }
    GradientButtonStyle* doneButton() const { return doneButton_; }

    void reject() override;

private:
    void update();
    DestructiveConfirmationSheet* makeConfirmation();

    SystemTasksViewModel& model_;
    const LocalizationManager& loc_;
    QWidget* scanning_;
    HeroState* done_;
    HeroState* empty_;
    QPushButton* close_;
    GradientButtonStyle* doneButton_;
    QLabel* summary_;
    GradientButtonStyle* move_;
};

}  // namespace novra
