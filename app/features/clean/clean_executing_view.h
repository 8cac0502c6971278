#pragma once
// What the Clean screen shows while confirmed items go to the Trash: a card centred in the screen with
// "Moving items to the Trash…", a spinner that turns until the run knows its size and then fills, the
// count of items handled ("12 of 40") and a Stop button that asks the screen to cancel the run.

#include <QWidget>

class QLabel;
class QPushButton;

namespace novra {

class GlassCard;
class NovraSpinner;
class TickingLabel;

class CleanExecutingView : public QWidget {
    Q_OBJECT
public:
    explicit CleanExecutingView(QWidget* parent = nullptr);

    // Items handled so far and items in the run. The spinner shows a fraction once `total` is 1 or more.
    void setProgress(long long executed, long long total);

    QLabel* counter() const;
    NovraSpinner* spinner() const { return spinner_; }
    QPushButton* stopButton() const { return stop_; }
    GlassCard* card() const { return card_; }

signals:
    void stopRequested();

private:
    GlassCard* card_;
    NovraSpinner* spinner_;
    TickingLabel* counter_;
    QPushButton* stop_;
};

}  // namespace novra
