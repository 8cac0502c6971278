#pragma once
// The bottom bar of a review. On its leading side the selection's summary ("2 items · 365 KB"), led by a
// spinner while items move, how far the move is (a line that wraps), the Trash line and the review's
// notices; on its trailing side the screen's own buttons and the move button. When the bar is too narrow for
// both sides the buttons go under the texts, at the trailing edge and with whole labels, and come back beside
// them once there is room; it follows its width and every change of a label by itself.
//
//   auto* bar = new ReviewBar({.identifier = QStringLiteral("projects")});
//   bar->addAction(otherRootButton);
//   connect(bar->moveButton(), &QPushButton::clicked, ...);
//   // on every change of the model:
//   bar->setSelection(summary, moveTitle, count > 0 && !moving);
//   // or, a summary that counts to its figure:
//   bar->countSelection(bytes, [&](double shown) { return summaryFor(count, shown); }, moveTitle, canMove);
//   bar->showMoving(moving ? std::optional(progressText) : std::nullopt);
//   bar->notice()->setNotice(model.errorMessage());

#include <functional>
#include <optional>

#include "app/ui/design/glass_card.h"
#include "app/ui/design/spring.h"
#include "app/ui/design/trash_note.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace novra {

class GradientButtonStyle;
class InlineNotice;
class NovraSpinner;
class ReflowRow;
class TextLabel;
class TickingLabel;
class TrashNote;

struct ReviewBarOptions {
    // The screen's identifier: the parts are "<identifier>.selectionBar", ".selectionSummary", ".progress",
    // ".moveSpinner", ".error" and ".moveToTrash".
    QString identifier;
    // The colour of the notice under the Trash line.
    Tint noticeTint = PaletteColor::danger;
    // The least width the texts need beside the buttons (texts that wrap); 0: the summary's width and 120,
    // and the Trash line on two lines at most.
    int textsLeastWidth = 0;
    // A new summary fades in over this long (a count that visibly ticks); 0: it shows at once.
    int summaryFadeMs = 0;
    // How the Trash line is drawn.
    TrashNoteLook trashNote = {};
    // Room added between the texts and the buttons, beside them or above them.
    int buttonsGap = 0;
};

class ReviewBar : public GlassCard {
    Q_OBJECT
public:
    explicit ReviewBar(ReviewBarOptions options, QWidget* parent = nullptr);

    // The selection's summary, the move button's title and whether it can be pressed.
    void setSelection(const QString& summary, const QString& moveTitle, bool canMove);
    // The same, with a summary that counts from the figure it shows to `value` along `spring`, each step
    // written by `format`. Assistive technologies read the final summary; the first figure, one given off
    // screen and every figure with reduce motion on show at once.
    void countSelection(double value, const std::function<QString(double)>& format, const QString& moveTitle,
                        bool canMove, const Spring& spring = Spring::listChange());
    // While items move: the spinner and `progress` ("Moving items to the Trash… 2 of 5"); none hides both.
    void showMoving(const std::optional<QString>& progress);
    // Puts a button of the screen's own before the move button, in the order given.
    void addAction(QWidget* action);
    // Another notice line above `notice()`, in the order added, shown while it holds a text.
    InlineNotice* addNotice(const QString& identifier, Tint tint);

    TickingLabel* summary() const { return summary_; }
    TextLabel* progressLine() const { return progress_; }
    NovraSpinner* spinner() const { return spinner_; }
    TrashNote* trashNote() const { return trashNote_; }
    InlineNotice* notice() const { return notice_; }
    GradientButtonStyle* moveButton() const { return move_; }
    // Whether the buttons are under the texts now.
    bool isStacked() const;

private:
    ReviewBarOptions options_;
    QBoxLayout* row_;
    QVBoxLayout* texts_;
    QHBoxLayout* buttons_;
    TickingLabel* summary_;
    TextLabel* progress_;
    TrashNote* trashNote_;
    InlineNotice* notice_;
    NovraSpinner* spinner_;
    GradientButtonStyle* move_;
    ReflowRow* reflow_;
};

}  // namespace novra
