#pragma once
// The Apps section of the main window. It owns the screen's view model and shows the access gate until a
// listing has run (asking for the Applications folder when sandboxed without a grant), then the inventory:
// the count of installed apps, the switch between installed apps and where leftovers of removed apps are
// handled, the success and error banners, the listing's progress, the list or an empty state, and the
// search field with Refresh. Clicking a row prepares its uninstall preview, which opens in a sheet. The
// screen itself removes nothing.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/history/history_container.h"
#include "app/features/apps/model/applications_view_model.h"

class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace novra {

class AccessibleSummary;
class ApplicationListModel;
class GlassCard;
class HeroMetric;
class HeroState;
class InlineNotice;
class LocalizationManager;
class RowMotion;
class SandboxApplicationsAccess;
class TextLabel;
class UninstallPreviewSheet;

// What the Apps screen is built from; every reference must outlive the view.
struct ApplicationsViewContext {
    ScreenServices services;
    const LocalizationManager& loc;
    SandboxApplicationsAccess& access;
    // The history the uninstall records into; none means nothing can be removed.
    std::shared_ptr<const HistoryContainer> history;
    // Opens one of the application's own links ("novra://clean").
    std::function<void(const QString& url)> openUrl;
    // Empty members take the live listing, finder and remover.
    ApplicationsSources sources = {};
    // The application's short version, for the review prompt.
    std::optional<std::string> version = std::nullopt;
};

class ApplicationsView : public QWidget {
    Q_OBJECT
public:
    enum class Focus { installed, leftovers };

    explicit ApplicationsView(ApplicationsViewContext context, QWidget* parent = nullptr);
    ~ApplicationsView() override;

    ApplicationsViewModel& model() { return *model_; }
    // The gate's button, Refresh and "List Again": asks for the grant when needed, then lists.
    void listApps();
    Focus focus() const { return focus_; }
    void setFocus(Focus focus);

    bool showsGate() const;
    HeroState* gate() const { return gate_; }
    HeroMetric* header() const { return header_; }
    QListView* list() const { return list_; }
    ApplicationListModel* listModel() const { return listModel_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* refreshButton() const { return refresh_; }
    GlassCard* successBanner() const { return success_; }
    TextLabel* successText() const { return successText_; }
    AccessibleSummary* successSummary() const { return successSummary_; }
    InlineNotice* errorBanner() const { return error_; }
    GlassCard* scanningCard() const { return scanning_; }
    GlassCard* leftoversPanel() const { return leftovers_; }
    // The empty state shown now, or null.
    HeroState* emptyState() const;
    UninstallPreviewSheet* previewSheet() const;
    // Hears each new success message, so a review may be asked for after successful uninstalls.
    const RequestsReviewAfterSuccess& reviewPrompt() const { return reviewPrompt_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshGate();
    void refreshEmptyState();
    void refreshSheet();
    // Puts the list's current row back on `path` after its rows changed, or on the row that took its
    // place (`row`, or the last one) when that application is gone.
    void restoreCurrentRow(const QString& path, int row);
    void scanIfAllowed();
    QWidget* buildInventory();
    QString accessMessage() const;

    ApplicationsViewContext context_;
    std::unique_ptr<ApplicationsViewModel> model_;
    Focus focus_ = Focus::installed;
    bool refreshQueued_ = false;

    QLineEdit* search_;
    QPushButton* refresh_;
    QStackedWidget* pages_;
    QWidget* gatePage_;
    HeroState* gate_ = nullptr;
    QWidget* inventory_;
    HeroMetric* header_;
    QPushButton* focusInstalled_;
    QPushButton* focusLeftovers_;
    GlassCard* leftovers_;
    GlassCard* success_;
    TextLabel* successText_;
    AccessibleSummary* successSummary_;
    InlineNotice* error_;
    GlassCard* scanning_;
    ApplicationListModel* listModel_;
    QListView* list_;
    QWidget* listHolder_;
    QVBoxLayout* emptyHolder_;
    HeroState* empty_ = nullptr;
    int emptyKind_ = -1;
    TextLabel* caption_;
    QPointer<UninstallPreviewSheet> sheet_;
    // The row the open preview was opened from: the keyboard goes back to it when the preview closes.
    QString previewedPath_;
    int previewedRow_ = -1;
    std::size_t accessToken_ = 0;
    RequestsReviewAfterSuccess reviewPrompt_;
    std::optional<QString> shownSuccess_;
    // The listing the rows were last moved for: a new one moves them, a search only filters them.
    std::vector<InstalledApplication> listedApplications_;
    RowMotion* rowMotion_;
};

}  // namespace novra
