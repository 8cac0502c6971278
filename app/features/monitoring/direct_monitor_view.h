#pragma once
// The Monitor section: live CPU, memory and (with a reading) GPU cards with their recent history, the
// Free Inactive Memory control, and the open applications with a Quit button each, the quit and force-quit
// confirmations and one feedback line. It owns its two models and lets them sample only while it is shown.
// With no open application the card says so. When the list changes under the keyboard, the keyboard stays
// with the same application's Quit button, else goes to the nearest row's, else to the card itself.
// Identifiers: "monitor.card.cpu|memory|gpu", "monitor.openApps" (the card), "monitor.noApps",
// "monitor.app.<name>", "monitor.quit.<name>" (the name and ".<pid>" when two open applications share a
// name), "monitor.forceQuit", "monitor.confirmQuit", "monitor.confirmForceQuit".

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/monitoring/model/monitor_view_model.h"
#include "app/features/monitoring/model/tray_panel_view_model.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace novra {

class GlassCard;
class QuitConfirmations;
class ReadingCard;
class TextLabel;

class DirectMonitorView : public QWidget {
    Q_OBJECT
public:
    // The view takes both models as its children. `makePurgeControl` builds the Free Inactive Memory
    // control (none: the card is left out). The rows' icons are those the applications' entries name.
    DirectMonitorView(TrayPanelViewModel* metrics, MonitorViewModel* monitor,
                      std::function<QWidget*()> makePurgeControl, QWidget* parent = nullptr);
    ~DirectMonitorView() override;

    TrayPanelViewModel& metrics() { return *metrics_; }
    MonitorViewModel& monitor() { return *monitor_; }
    const std::optional<OpenAppInfo>& quitCandidate() const;
    const std::optional<OpenAppInfo>& forceCandidate() const;
    // The reading cards in row order (two, or three with a GPU reading).
    std::vector<ReadingCard*> cards() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshReadings();
    void refreshFeedback();
    void refreshApplications();
    QWidget* makeRow(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps);
    // The Quit button of the row at `index`, or null.
    QWidget* quitButtonAt(int index) const;

    TrayPanelViewModel* metrics_;
    MonitorViewModel* monitor_;
    QHBoxLayout* cardRow_;
    ReadingCard* cpuCard_;
    ReadingCard* memoryCard_;
    ReadingCard* gpuCard_ = nullptr;
    QWidget* feedbackRow_;
    TextLabel* feedbackText_;
    QPushButton* forceQuitButton_;
    GlassCard* appsPanel_;
    TextLabel* noApps_;
    QWidget* appList_;
    QVBoxLayout* rows_;
    std::optional<std::vector<OpenAppInfo>> shownApplications_;
    std::unique_ptr<QuitConfirmations> confirmations_;
    bool refreshQueued_ = false;
};

}  // namespace novra
