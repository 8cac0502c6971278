#pragma once
// The sheet of the preference repair (560 × 460): a spinner while the scan runs, the list of broken
// preference files with a checkbox each, the selected count and size with the move button, and the
// move confirmation; then the count of files moved. It follows the shared maintenance model and keeps
// no state of its own: Close and Escape run the model's closeRepairSheet.

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace novra {

class CandidateCheckListModel;
class DestructiveConfirmationSheet;
class GradientButtonStyle;
class HeroState;
class LocalizationManager;
class SystemTasksViewModel;

class PreferenceRepairSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 460;

    // Both must outlive the sheet.
    PreferenceRepairSheet(SystemTasksViewModel& model, const LocalizationManager& loc, QWidget* parent = nullptr);
    ~PreferenceRepairSheet() override;

    // The parts tests look at.
    QStackedWidget* body() const { return body_; }
    CandidateCheckListModel* listModel() const { return listModel_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    GradientButtonStyle* moveButton() const { return move_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* errorLabel() const { return error_; }
    HeroState* doneState() const { return done_; }
    // The open move confirmation, or null.
    DestructiveConfirmationSheet* confirmation() const { return confirmation_; }

    void reject() override;

private:
    void update();
    void updateConfirmation(bool shown);

    SystemTasksViewModel& model_;
    const LocalizationManager& loc_;
    QStackedWidget* body_;
    QWidget* scanning_;
    HeroState* done_;
    HeroState* empty_;
    QWidget* review_;
    CandidateCheckListModel* listModel_;
    QPushButton* selectAll_;
    QLabel* summary_;
    GradientButtonStyle* move_;
    QLabel* error_;
    DestructiveConfirmationSheet* confirmation_ = nullptr;
};

}  // namespace novra
