#pragma once
// The tray panel: the time of the last disk reading, CPU, RAM and (with a reading) GPU tiles with level
// bars, the Free Inactive Memory control, the first five open applications (with their icons) with Quit,
// the quit messages, the quick clean of the shared maintenance model with its progress, toast, problems
// and confirmation, and the "Open Novra" and "Quit" rows (Ctrl+O, Ctrl+Q) under what the application says
// of a quit that waits. It owns its two sampling models and lets them sample only while it is shown.
// Identifiers: "panel.tile.cpu|ram|gpu", "panel.app.<name>", "panel.quit.<name>", "panel.forceQuit",
// "panel.quickClean", "panel.scanning", "panel.toast", "panel.quitNotice", "panel.footer.open",
// "panel.footer.quit".

#include <QIcon>
#include <QKeySequence>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/monitoring/model/monitor_view_model.h"
#include "app/features/monitoring/model/panel_tile_look.h"
#include "app/features/monitoring/model/tray_panel_view_model.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/text_buttons.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace novra {

class CardValue;
class ConfirmationPresenter;
class HistoryContainer;
class InlineNotice;
class LocalizationManager;
class QuitConfirmations;
class DestructiveConfirmationSheet;
class TrashTask;
class TextLabel;

// A thin level bar: the reading's share of the width, never under 3 points, in its tint.
class MiniLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit MiniLevelBar(QWidget* parent = nullptr);
    void setLevel(double fraction, TileTint tint);
    double fraction() const { return fraction_; }
    // The width of the filled part as drawn now.
    double fillWidth() const { return levelBarFillWidth(width(), fraction_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    TileTint tint_ = TileTint::primary;
};

// One reading of the panel, read by assistive technologies as one element: its label as the name, its
// rounded percentage as the value ("%lld percent" or "unavailable", also its description).
class MenuMetricTile : public GlassCard {
    Q_OBJECT
public:
    MenuMetricTile(const char* label, const QString& symbol, const QString& identifier,
                   QWidget* parent = nullptr);
    void setPercent(std::optional<double> percent);
    QString valueText() const;
    QString label() const { return label_; }
    QString symbol() const { return symbol_; }
    std::optional<double> percent() const { return percent_; }
    TileTint tint() const { return tint_; }
    MiniLevelBar* bar() const { return bar_; }

private:
    QString symbol_;
    QString label_;
    QVBoxLayout* valueHolder_;
    CardValue* value_ = nullptr;
    MiniLevelBar* bar_;
    std::optional<double> percent_;
    TileTint tint_ = TileTint::primary;
    bool shown_ = false;
};

// The icon `app`'s entry names: the picture at its absolute path, else the icon theme's picture of that
// name; none when the entry names none or it cannot be found.
QIcon runningApplicationIcon(const OpenAppInfo& app);

// One running application: its icon (the symbol "app" without one), its name and, when it may be quit,
// a Quit button that is fully opaque while the row is hovered or the button has the keyboard focus, else
// at 0.55.
class CockpitAppRow : public InsetPanel {
    Q_OBJECT
public:
    CockpitAppRow(const OpenAppInfo& app, bool canQuit, const QIcon& icon = {}, QWidget* parent = nullptr);

    // The process of the application the row shows.
    std::int32_t pid() const { return pid_; }
    QPushButton* quitButton() const { return quit_; }
    // Whether the row shows the application's own icon rather than the symbol.
    bool showsApplicationIcon() const { return showsIcon_; }
    double quitOpacity() const;

signals:
    void quitClicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::int32_t pid_;
    void updateOpacity();
    TranslucentButton* quit_ = nullptr;
    bool hovered_ = false;
    bool showsIcon_ = false;
};

// A footer command: a plain button with its key at the trailing side, on a rounded highlight in the
// accent colour at 0.12 while hovered and enabled, eased in and out over 0.14 s unless motion is reduced.
class MenuActionRow : public QWidget {
    Q_OBJECT
public:
    MenuActionRow(const QString& title, const QString& symbol, const QKeySequence& shortcut,
                  const QString& identifier, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }
    // The keys shown beside the button; a screen reader gets them as the button's key binding, not as
    // a text of their own.
    QKeySequence shortcut() const { return shortcut_; }
    // From 0 (no highlight) to 1 (the full 0.12 highlight).
    double highlight() const { return highlight_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void highlightTo(double target);
    QKeySequence shortcut_;
    QPushButton* button_;
    QVariantAnimation* animation_;
    double highlight_ = 0;
    bool hovered_ = false;
};

// What the panel needs of the application; everything outlives the panel.
struct PanelContext {
    TrashTask& maintenance;
    std::shared_ptr<const HistoryContainer> history;
    const LocalizationManager& localization;
    std::function<QWidget*()> makePurgeControl;  // none: no memory card
    // Makes the confirmation sheet of `maintenance` as a child of `parent`.
    std::function<DestructiveConfirmationSheet*(QWidget* parent)> makeTrashConfirmation;
    std::function<void()> openMainWindow;
    std::function<void()> quitApplication;  // a quit that also ends a tray-kept application
};

class TrayPanelView : public CompactBackground {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    // The panel's window: a frameless tool window rather than a popup, so that it is one of the
    // application's windows for assistive technology. It closes as a popup would: on Escape, and when the
    // focus goes to a window that is not its own.
    static constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::FramelessWindowHint;

    // The view takes both models as its children.
    TrayPanelView(TrayPanelViewModel* metrics, MonitorViewModel* monitor, PanelContext context,
                  QWidget* parent = nullptr);
    ~TrayPanelView() override;

    TrayPanelViewModel& metrics() { return *metrics_; }
    MonitorViewModel& monitor() { return *monitor_; }
    QuitConfirmations& confirmations() { return *confirmations_; }
    std::vector<MenuMetricTile*> tiles() const;

    // As tall as the whole content with the header and the footer: given this height, nothing scrolls.
    QSize sizeHint() const override;

    // Shows `text` over the footer's rows (a quit waits for a removal run), or hides it when none.
    void setQuitNotice(const std::optional<QString>& text);
    InlineNotice* quitNotice() const { return quitNotice_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    QWidget* makeFooterRow(const QString& title, const QString& symbol, const QKeySequence& shortcut,
                           const QString& identifier, std::function<void()> action);

    TrayPanelViewModel* metrics_;
    MonitorViewModel* monitor_;
    PanelContext context_;
    QScrollArea* scroll_;
    QWidget* content_;
    TextLabel* updated_;
    QLayout* tileRow_;
    MenuMetricTile* cpuTile_;
    MenuMetricTile* ramTile_;
    MenuMetricTile* gpuTile_ = nullptr;
    QVBoxLayout* appRows_;
    std::optional<std::vector<OpenAppInfo>> shownApplications_;
    QWidget* feedbackRow_;
    TextLabel* feedbackText_;
    QPushButton* forceQuitButton_;
    // Shrinks the Quick Clean label's font, down to 0.75 of its size, until it fits the button.
    void fitQuickCleanLabel();

    QPushButton* quickClean_;
    QFont quickCleanFont_;
    QWidget* scanning_;
    TextLabel* toast_;
    QVBoxLayout* problems_;
    QStringList shownProblems_;
    InlineNotice* quitNotice_;
    std::unique_ptr<QuitConfirmations> confirmations_;
    std::unique_ptr<ConfirmationPresenter> trashPresenter_;
    // A quick clean asked for here, whose confirmation this panel shows even when it has closed meanwhile.
    bool quickCleanStartedHere_ = false;
    bool refreshQueued_ = false;
};

}  // namespace novra
