#pragma once
// What the Clean section shows before a scan: the storage landscape with the free space of the root
// volume and the space a cleanup could recover (both from the dashboard model), the button that starts
// the scan, the task cards laid over the bottom of the landscape, and a line of reassurance under it.
//
// Each time it comes on screen it asks the dashboard model to refresh; each time it leaves the screen
// it stops the model's estimate. It removes nothing and starts nothing but the scan, through
// `scanRequested`. An automatic cleanup the desktop's notice did not announce is told above the
// landscape, with a way to the history, until the user has seen it; while a schedule is on, the line of
// reassurance says what goes without a review.

#include <QString>
#include <QWidget>

class QLabel;

namespace novra {

class DashboardViewModel;
class InlineNotice;
class StorageLandscape;
struct AutomaticRunReport;

class CleanLandingView : public QWidget {
    Q_OBJECT
public:
    // `disk` must outlive the view.
    explicit CleanLandingView(DashboardViewModel& disk, QWidget* parent = nullptr);
    // A landing deleted while shown leaves the screen too: its estimate stops.
    ~CleanLandingView() override;

    StorageLandscape* landscape() const { return landscape_; }
    // Lays `cards` over the bottom of the landscape (the view takes ownership).
    void setTaskCards(QWidget* cards);
    QWidget* taskCards() const { return taskCards_; }

    // The landscape's two figures for the model's state: "…" while loading, "—" when nothing is known.
    static QString freeSpaceText(const DashboardViewModel& disk);
    static QString recoverableSpaceText(const DashboardViewModel& disk);
    // What the notice of an unannounced automatic run says: what it freed and moved, and when.
    static QString automaticRunText(const AutomaticRunReport& run);
    // The line under the landscape: nothing goes without a review, unless a schedule is on.
    static QString reassuranceText(const DashboardViewModel& disk);

    InlineNotice* automaticRunNotice() const { return automaticRunNotice_; }

signals:
    void scanRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateFigures();
    void updateAutomaticRun();
    void updateReassuranceColours();
    void placeTaskCards();

    DashboardViewModel& disk_;
    InlineNotice* automaticRunNotice_;
    StorageLandscape* landscape_;
    QLabel* reassuranceIcon_;
    QLabel* reassuranceText_;
    QWidget* taskCards_ = nullptr;
};

}  // namespace novra
