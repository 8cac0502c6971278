#pragma once
// The first-run flow of the main window: a panel 620 points wide at most with a "Back" button and one
// progress capsule per step, the current step's content in a scroll area, and a footer with "Skip" and
// the primary button. The panel is 620 points high, or as high as a longer step needs within the
// window, so a step scrolls only when the window is too low for it. It reads and forwards everything through
// its OnboardingFlowViewModel.
//
// Identifiers: "onboarding" (the page), "onboarding.back", "onboarding.progress", "onboarding.step.<step>"
// (the content), "onboarding.skip", "onboarding.continue", "onboarding.choose", "onboarding.start",
// "onboarding.permission.<permission>" (the rows' buttons).

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/shell/onboarding/onboarding_flow_view_model.h"
#include "app/ui/design/backgrounds.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace novra {

class GradientButtonStyle;

// The step capsules: filled in the accent colour up to the current step. One accessible element
// labelled "Step N of M".
class OnboardingProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingProgressBar(QWidget* parent = nullptr);
    void setProgress(int stepIndex, int stepCount);
    int stepIndex() const { return index_; }
    int stepCount() const { return count_; }
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_ = 0;
    int count_ = 1;
};

class OnboardingFlowView : public WindowBackground {
    Q_OBJECT
public:
    using Step = OnboardingFlowViewModel::Step;

    // `onFinish` is called once, from the event loop, after "Start Using Novra" stored that onboarding
    // is complete; the view may be deleted in it.
    OnboardingFlowView(OnboardingFlowViewModel::Services services, std::function<void()> onFinish,
                       QWidget* parent = nullptr);

    OnboardingFlowViewModel& model() { return *model_; }
    // The raw name of a step in identifiers: "welcome", "home", … "summary".
    static const char* stepName(Step step);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QWidget* buildStep(Step step);
    QWidget* buildWelcome();
    QWidget* buildFolderStep(const Capability& capability);
    QWidget* buildSystemPermissions();
    QWidget* buildSummary();
    void rebuildFooter();
    // Gives the focus to the control named `kept` when it is still there, else to the step's next
    // control or its primary button.
    void placeFocus(const QString& kept);
    void fitPanelHeight();

    OnboardingFlowViewModel* model_;
    std::function<void()> onFinish_;
    QPushButton* back_;
    OnboardingProgressBar* progress_;
    QScrollArea* scroll_;
    QHBoxLayout* footer_;
    QWidget* panel_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* footerBar_ = nullptr;
    QPointer<QWidget> footerButtons_;
    std::optional<int> shownIndex_;
    bool refreshQueued_ = false;
};

}  // namespace novra
