#pragma once
// The disk analyzer's screen: a header with the measured bytes, the path of the folder being browsed, a
// toolbar (back, stop or refresh, sort, threshold, large files, select all, move), an error banner, the
// content of the mode (the storage map, a folder's children, the largest files) and, during a move, its
// progress. The only change it makes on disk is moving what the user picked to the Trash, after a
// confirmation. Reads its model and forwards user actions; never touches the file system.

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <unordered_set>

#include "app/core/language/app_language.h"
#include "app/features/analyze/model/analyze_view_model.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace novra {

class AccessibleAnnouncer;
class AccessibleSummary;
class Announcer;
class AnalyzeRowsModel;
class AnalyzeRowsView;
class ByteHeroMetric;
class GlassCard;
class InlineNotice;
class ItemRevealer;
class LocalizationManager;
class OverviewStorageLandscape;
class TextLabel;

struct AnalyzeViewContext {
    ScreenServices services;
    LocalizationManager& loc;
    std::shared_ptr<HistoryContainer> history;
    ItemRevealer& revealer;
    // Overview roots (none: the defaults of the real home) and readings of the model; tests set them.
    std::optional<std::vector<AnalyzeViewModel::OverviewRoot>> roots = std::nullopt;
    AnalyzeSources sources = {};
    // Where announcements go; null: the screen's own accessible announcer.
    Announcer* announcer = nullptr;
};

class AnalyzeView : public QWidget {
    Q_OBJECT
public:
    explicit AnalyzeView(AnalyzeViewContext context, QWidget* parent = nullptr);
    ~AnalyzeView() override;

    AnalyzeViewModel& model() const { return *model_; }
    ByteHeroMetric* header() const { return header_; }
    OverviewStorageLandscape* landscape() const { return landscape_; }
    AnalyzeRowsView* entryList() const { return entryList_; }
    AnalyzeRowsView* largeFileList() const { return largeFileList_; }
    DestructiveConfirmationSheet* confirmation() const { return confirmation_.sheet(); }
    // The visible content page's object name ("analyze.overview", "analyze.list", "analyze.state.empty"…).
    QString contentPage() const;
    // The texts of the header detail and the crumbs, as shown.
    QString headerDetail() const;
    // What a screen reader says for the header's figure: the bytes, or "Unavailable", then the detail.
    static QString headerAccessibleValue(std::optional<std::int64_t> bytes, const QString& detail);
    QStringList crumbs() const;

    // The confirmation's title and message for the pending targets.
    QString confirmationTitle() const;
    QString confirmationMessage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppLanguage language() const;
    void scheduleRefresh();
    void refresh();
    void refreshHeader();
    void refreshCrumbs();
    void refreshToolbar();
    void refreshContent();
    // Brings the folder rows in step with the model's list; runs at each change of the model.
    void syncEntryRows();
    DestructiveConfirmationSheet* makeConfirmation();
    QWidget* makeLoadingCard(const QString& objectName);
    QWidget* makeStateCard(const QString& objectName, const QString& symbol, bool warning, const char* title,
                           const char* message);

    AnalyzeViewContext context_;
    std::unique_ptr<AnalyzeViewModel> model_;
    std::unique_ptr<AccessibleAnnouncer> ownAnnouncer_;
    bool refreshQueued_ = false;
    std::uint64_t shownEntriesRevision_ = ~std::uint64_t(0);
    // The list the folder rows read, and the model's count of replaced listings when it was shown.
    const std::vector<AnalyzeEntry>* shownEntries_ = nullptr;
    std::uint64_t shownEntriesReplacements_ = 0;
    QTimer rowsGrowthTimer_;
    std::unordered_set<Uuid> shownEntrySelection_;
    struct CrumbKey {
        std::vector<std::string> path;
        AppLanguage language;
        qint64 palette;
        friend bool operator==(const CrumbKey&, const CrumbKey&) = default;
    };
    std::optional<CrumbKey> shownCrumbs_;
    // The folders and the mode the content showed last, to tell a phase change from a list change.
    std::vector<std::string> shownPath_;
    bool shownLargeFiles_ = false;
    // A move ran when the screen was last refreshed.
    bool moveRunning_ = false;

    ByteHeroMetric* header_;
    AccessibleSummary* headerSummary_;
    GlassCard* crumbCard_;
    QHBoxLayout* crumbRow_;
    InlineNotice* banner_;
    QStackedWidget* content_;
    OverviewStorageLandscape* landscape_;
    InlineNotice* mediaNotice_;
    QWidget* overviewPage_;
    AnalyzeRowsModel* entryRows_;
    AnalyzeRowsModel* largeFileRows_;
    AnalyzeRowsView* entryList_;
    AnalyzeRowsView* largeFileList_;
    QWidget* entryPage_;
    QWidget* largeFilePage_;
    QWidget* folderLoading_;
    QWidget* searchLoading_;
    QWidget* unreadableState_;
    QWidget* missingState_;
    QWidget* emptyState_;
    QWidget* noLargeFilesState_;
    GlassCard* progressCard_;
    TextLabel* progressText_;
    // How many of the move's items were handled: "12 of 40".
    TextLabel* progressCount_;

    QPushButton* back_;
    QPushButton* stop_;
    QPushButton* refresh_;
    QComboBox* sort_;
    QComboBox* threshold_;
    QPushButton* largeFilesToggle_;
    QWidget* selectionBar_;
    QPushButton* selectAll_;
    QPushButton* move_;

    ConfirmationPresenter confirmation_;
};

}  // namespace novra
