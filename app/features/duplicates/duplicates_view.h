#pragma once
// The Duplicates screen: four faces over one DuplicatesViewModel. The idle hero offers the user's usual
// folders (or a folder to choose), the scanning card shows the finder's progress, the review shows what
// can be reclaimed, the groups and the move bar, and a hero says when nothing was found. A confirmation
// guards the move.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/duplicates/model/duplicates_view_model.h"
#include "app/ui/design/destructive_confirmation_sheet.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace novra {

class AccessibleAnnouncer;
class ByteHeroMetric;
class DuplicateGroupList;
class ItemRevealer;
class FolderPicker;
class GradientButtonStyle;
class HeroState;
class InlineNotice;
class LocalizationManager;
class ReviewBar;
class ScanningCard;

struct DuplicatesViewContext {
    ScreenServices services;
    const LocalizationManager& loc;
    std::shared_ptr<const HistoryContainer> history;
    FolderPicker& picker;
    ItemRevealer& revealer;
    // The home folder whose usual folders the idle hero offers; none while access to it is not granted.
    std::function<std::optional<std::string>()> home;
    DuplicatesSources sources = {};
};

class DuplicatesView : public QWidget {
    Q_OBJECT

public:
    enum class Face { idle, scanning, review, noDuplicates, unreadable, cleaned };

    explicit DuplicatesView(DuplicatesViewContext context, QWidget* parent = nullptr);
    ~DuplicatesView() override;

    DuplicatesViewModel& model() { return *model_; }
    Face face() const { return face_; }
    QWidget* faceWidget() const { return faceWidget_; }
    DuplicateGroupList* groupList() const { return groupList_; }
    DestructiveConfirmationSheet* moveConfirmation() const { return moveConfirmation_.sheet(); }

    // The usual folders under `home` that exist: Desktop, Documents, Downloads, Pictures, videos and Music,
    // as the desktop names them (`configHome` holds its "user-dirs.dirs").
    static std::vector<std::string> defaultRoots(const std::string& home, const std::string& configHome);
    std::vector<std::string> defaultRoots() const;
    // Their names as one list phrase of the interface language.
    QString defaultRootsText(const std::vector<std::string>& roots) const;
    void scanDefaultRoots();
    void chooseFolder();
    QString summaryDetail() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Face faceFor() const;
    void modelChanged();
    void showFace(Face face);
    QWidget* buildIdle();
    // Under `hero`: "Find Duplicates" and "Choose another folder…" while the usual folders exist, else
    // "Choose Folder…".
    void addScanActions(HeroState* hero);
    QWidget* buildScanning();
    QWidget* buildReview();
    // "Select All Groups", or "Deselect All Groups" while every group is included.
    QString allGroupsTitle() const;
    QWidget* buildNoDuplicates();
    // The scan compared nothing because no folder, or only some, could be read or scanned.
    QWidget* buildUnreadable();
    // A move took every copy: what it moved and freed, what the scan left out, and a new scan.
    QWidget* buildCleaned();
    void refreshScanning();
    void refreshReview();
    void scheduleRefresh();
    // Cross-fades the group list from the rows it shows now to those the change in hand leaves.
    void listChanging();
    DestructiveConfirmationSheet* makeMoveConfirmation();

    DuplicatesViewContext context_;
    std::unique_ptr<DuplicatesViewModel> model_;
    // Holds the face; a change of face cross-fades it.
    QWidget* faceArea_;
    QVBoxLayout* layout_;
    Face face_ = Face::idle;
    QWidget* faceWidget_ = nullptr;
    bool refreshQueued_ = false;

    ScanningCard* scanCard_ = nullptr;
    // Review layout.
    ByteHeroMetric* reclaimable_ = nullptr;
    QPushButton* allGroups_ = nullptr;
    QComboBox* defaultStrategy_ = nullptr;
    DuplicateGroupList* groupList_ = nullptr;
    InlineNotice* unreadableNotice_ = nullptr;
    // The bottom bar and its lines for items changed since the scan and items the remover left.
    ReviewBar* bar_ = nullptr;
    InlineNotice* movedLine_ = nullptr;
    InlineNotice* changedLine_ = nullptr;
    InlineNotice* notMovedLine_ = nullptr;
    QPushButton* otherFolder_ = nullptr;

    ConfirmationPresenter moveConfirmation_;
    std::unique_ptr<AccessibleAnnouncer> announcer_;
};

}  // namespace novra
