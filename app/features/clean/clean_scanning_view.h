#pragma once
// The card shown while a scan runs: "Scanning" with a Stop button, a sliding progress bar and the
// line that says results appear as they are found. Stop asks the screen to end the scan
// (`stopRequested`); what was found so far stays.

#include "app/ui/design/glass_card.h"

class QPushButton;

namespace novra {

class NovraProgressBar;

class CleanScanningView : public GlassCard {
    Q_OBJECT
public:
    explicit CleanScanningView(QWidget* parent = nullptr);

    QPushButton* stopButton() const { return stop_; }
    NovraProgressBar* progressBar() const { return bar_; }

signals:
    void stopRequested();

private:
    QPushButton* stop_;
    NovraProgressBar* bar_;
};

}  // namespace novra
