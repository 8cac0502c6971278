#pragma once
// The card shown while a scan runs: "Scanning" with a Stop button, a progress bar (how much of the scan is
// done while that is known, sliding otherwise), what the scan has found so far ("42 items · 1.2 GB") and
// the line that says results appear as they are found; the figures are sampled four times a second while
// the card is shown. Stop asks the screen to end the scan (`stopRequested`); what was found so far stays.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/core/language/app_language.h"
#include "app/features/clean/model/clean_review_model.h"
#include "app/ui/design/glass_card.h"

class QLabel;
class QPushButton;

namespace novra {

class NovraProgressBar;
class TickingLabel;

class CleanScanningView : public GlassCard {
    Q_OBJECT
public:
    static constexpr int kSampleIntervalMs = 250;

    // What the scan has found so far (items and their known bytes) and how much of it is done, when
    // that is known.
    using Figures = CleanScanFigures;

    // `sample` reads the running scan's figures; none: the card shows none.
    explicit CleanScanningView(AppLanguage language, std::function<Figures()> sample = {},
                               QWidget* parent = nullptr);

    QPushButton* stopButton() const { return stop_; }
    NovraProgressBar* progressBar() const { return bar_; }
    QLabel* figuresLabel() const;
    // Takes a sample now (the timer takes one every kSampleIntervalMs while the card is shown).
    void sampleNow();
    const QTimer& sampleTimer() const { return timer_; }

signals:
    void stopRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    AppLanguage language_;
    std::function<Figures()> sample_;
    QPushButton* stop_;
    NovraProgressBar* bar_;
    TickingLabel* figures_;
    QTimer timer_;
};

}  // namespace novra
