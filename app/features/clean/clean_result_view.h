#pragma once
// What the Clean screen shows once a removal run has ended: the bytes freed, the task cards, and the
// result card. The card counts what was processed, says how many items (and how many bytes) went to the
// Trash, were deleted for good, were skipped because they were already gone, were refused by the
// protection and failed, says when the user stopped the run, lists every failed item with its path and
// message (both selectable), and offers a new scan. Its outcome icon is a green check after a clean run,
// which springs to full size when it first shows, or an amber triangle at once when anything was refused or
// failed.

#include <QScrollArea>
#include <cstdint>
#include <vector>

#include "app/core/model/operation_outcome.h"
#include "app/features/clean/model/clean_run_summary.h"

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace novra {

class AccessibleSummary;
class ByteHeroMetric;
class GradientButtonStyle;
class LocalizationManager;
class SymbolLabel;

// The outcome symbol of the result card, drawn at a scale that the celebration animates.
class OutcomeIcon : public QWidget {
    Q_OBJECT
public:
    OutcomeIcon(bool hasProblems, QWidget* parent = nullptr);

    QString symbol() const;
    bool hasProblems() const { return problems_; }
    qreal iconScale() const { return scale_; }
    // True once the icon has been shown at full size (at once, or at the end of its spring).
    bool didCelebrate() const { return celebrated_; }

    QSize sizeHint() const override { return QSize(38, 38); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void celebrate();

    bool problems_;
    qreal scale_ = 0.7;
    bool celebrated_ = false;
    QVariantAnimation* spring_;
};

class CleanResultView : public QScrollArea {
    Q_OBJECT
public:
    // `loc` gives the interface language and must outlive the view. `results` are the run's results in
    // the order the items were handled; `stopped`: the user stopped the run; `trashEmptied`: the run went
    // on to empty the Trash, so nothing of it can be restored.
    CleanResultView(const LocalizationManager& loc, std::int64_t freedBytes,
                    std::vector<OperationResult> results, bool stopped = false, bool trashEmptied = false,
                    QWidget* parent = nullptr);
    // The same for a run `summary` tells (CleanViewModel::runSummary), whose `results` include what a
    // quick clean deleted from the Trash after its moves.
    CleanResultView(const LocalizationManager& loc, std::int64_t freedBytes,
                    std::vector<OperationResult> results, CleanRunSummary summary, QWidget* parent = nullptr);

    // What the view shows, by outcome.
    const CleanRunSummary& summary() const { return summary_; }

    // Places `cards` (the task cards in their grid form) between the hero and the result card.
    void setTaskCards(QWidget* cards);

    const std::vector<OperationResult>& refused() const { return refused_; }
    const std::vector<OperationResult>& failed() const { return failed_; }
    bool hasProblems() const { return !refused_.empty() || !failed_.empty(); }

    ByteHeroMetric* hero() const { return hero_; }
    AccessibleSummary* heroElement() const { return heroElement_; }
    OutcomeIcon* outcomeIcon() const { return icon_; }
    QLabel* headline() const { return headline_; }
    // The lines of the result card; null when the run has nothing of that kind.
    QLabel* movedLine() const { return movedLine_; }
    QLabel* deletedLine() const { return deletedLine_; }
    QLabel* skippedLine() const { return skippedLine_; }
    QLabel* stoppedLine() const { return stoppedLine_; }
    QLabel* refusedLine() const { return refusedLine_; }
    QLabel* failedLine() const { return failedLine_; }
    // "clean.failedItemsList"; null when nothing failed.
    QWidget* failedList() const { return failedList_; }
    GradientButtonStyle* newScanButton() const { return newScan_; }

signals:
    void newScanRequested();

private:
    QWidget* buildResultCard(const LocalizationManager& loc);

    std::vector<OperationResult> results_;
    CleanRunSummary summary_;
    std::vector<OperationResult> refused_;
    std::vector<OperationResult> failed_;
    QVBoxLayout* column_;
    ByteHeroMetric* hero_;
    AccessibleSummary* heroElement_;
    QWidget* taskCards_ = nullptr;
    OutcomeIcon* icon_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* movedLine_ = nullptr;
    QLabel* deletedLine_ = nullptr;
    QLabel* skippedLine_ = nullptr;
    QLabel* stoppedLine_ = nullptr;
    QLabel* refusedLine_ = nullptr;
    QLabel* failedLine_ = nullptr;
    QWidget* failedList_ = nullptr;
    GradientButtonStyle* newScan_ = nullptr;
};

}  // namespace novra
