#pragma once
// The Photos section of the main window. It owns the screen's view model and shows, by the model's phase,
// the introduction (idle), the access notice (denied), the progress of the analysis (analyzing) and the
// review (review, deleting): the groups of the chosen kind as rows of photo tiles, the selection's
// figures and the delete button, or one of three empty states. Each time it comes on screen it hands the
// model the history; nothing is analysed until the user asks.

#include <QWidget>
#include <memory>

#include "app/features/photos/model/photos_view_model.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

class QPushButton;
class QTabBar;

namespace novra {

class AccessibleAnnouncer;
class HeroState;
class InlineNotice;
class LocalizationManager;
class PhotoGroupListView;
class PhotoThumbnailCache;
class ScanningCard;
class SettingsOpener;
class TextLabel;

struct PhotosViewContext {
    ScreenServices services;
    const LocalizationManager& loc;
    // None: no history store, so nothing can be deleted.
    std::shared_ptr<const HistoryContainer> history;
    // Where "Open Privacy Settings" sends the user.
    SettingsOpener& settingsOpener;
    // An empty `askAccess` asks on a confirmation sheet of the design system.
    PhotosSources sources = {};
};

class PhotosView : public QWidget {
    Q_OBJECT

public:
    enum class Page { intro, denied, progress, review, noneShared, nothingShared, nothingFound };

    static constexpr const char* kPrivacyAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Photos";

    explicit PhotosView(PhotosViewContext context, QWidget* parent = nullptr);
    ~PhotosView() override;

    PhotosViewModel& model() { return *model_; }
    Page page() const { return page_; }
    QWidget* pageWidget() const { return pageWidget_; }
    // The review's group list, or null on another page.
    PhotoGroupListView* groupList() const { return groupList_; }
    // What the last deletion did: in the review's bar, or under the message of the page that shows no
    // group; null on the other pages. Hidden until a deletion ends and again from the next analysis or
    // deletion.
    InlineNotice* movedLine() const { return moved_; }
    PhotoThumbnailCache& thumbnails() { return *thumbnails_; }
    DestructiveConfirmationSheet* confirmation() const { return confirmation_.sheet(); }
    // Applies the model's state now instead of at the end of the event-loop turn.
    void refreshNow();

    // "Delete Photos", followed by the count and file sizes of the photos a deletion takes when there are
    // any.
    static QString deleteTitle(const std::vector<PhotoSample>& photos, const LocalizationManager& loc);
    // "12 items · 4.3 MB".
    static QString summaryLine(const std::vector<PhotoSample>& photos, const LocalizationManager& loc);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Page pageFor() const;
    void scheduleRefresh();
    void rebuildPage(Page page);
    // The control the keyboard goes to when the page comes: the group list of the review, else the page's
    // first button.
    QWidget* mainControl() const;
    QWidget* makeHero(Page page);
    QWidget* makeProgress();
    QWidget* makeReview();
    void updateProgress();
    void updateReview();
    void updateMoved();
    void openPrivacySettings();
    // Asks the user, on a confirmation sheet, to let the screen read the photos; true when allowed.
    bool askAccess();
    DestructiveConfirmationSheet* makeConfirmation();

    PhotosViewContext context_;
    std::unique_ptr<PhotosViewModel> model_;
    std::unique_ptr<PhotoThumbnailCache> thumbnails_;
    std::unique_ptr<AccessibleAnnouncer> announcer_;
    ConfirmationPresenter confirmation_;
    bool refreshQueued_ = false;
    Page page_ = Page::intro;
    // Holds the page; a change of page cross-fades it.
    QWidget* pageArea_ = nullptr;
    QWidget* pageWidget_ = nullptr;

    ScanningCard* progressCard_ = nullptr;

    // The review's parts.
    QTabBar* filter_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* selectVisible_ = nullptr;
    TextLabel* description_ = nullptr;
    PhotoGroupListView* groupList_ = nullptr;
    TextLabel* emptyFilter_ = nullptr;
    TextLabel* summary_ = nullptr;
    InlineNotice* error_ = nullptr;
    InlineNotice* notice_ = nullptr;
    InlineNotice* moved_ = nullptr;
    QWidget* deletingSpinner_ = nullptr;
    QPushButton* analyzeAgain_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace novra
