/*
 * Shows the permissions and, in the sandbox, two folder grants, and lets the user request, recheck
 * or revoke. The constructor builds the page once; after that the model's signals and the grants'
 * observers schedule a rebuild, which reads the current state afresh and updates the rows. The
 * first show starts a check, and the recheck button starts another and revalidates both grants.
 * Revoking takes two steps: the row's button sets a target, which opens a confirmation, and
 * confirming it calls revoke. The two grants are held by reference and must outlive the view.
 */
#include "app/settings/permission_center_view.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/access/sandbox/sandbox_applications_access.h"
#include "app/access/sandbox/sandbox_home_access.h"
#include "app/settings/model/permission_presentation.h"
#include "app/settings/permission_cards.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/scroll_page_fit.h"
#include "app/ui/design/text_buttons.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

TextLabel* permissionsCaption(const QString& text) {
    return new TextLabel(text, {.style = TextStyle::caption, .tone = TextTone::secondary, .wrap = true});
}

// Turns a grant into what a row shows. The url is passed on only while the folder is granted, so
// otherwise the row has no path line.
GrantedFolderRow::Content folderContent(const FolderGrant& grant, const char* title, const std::string& url) {
    const FolderGrantPresentation shown = folderGrantPresentation(grant.state());
    GrantedFolderRow::Content content{.title = localizedText(title),
                                      .statusText = shown.statusText,
                                      .isGranted = shown.granted,
                                      .showsWarning = grant.deniedWrongFolder()};
    if (shown.granted) content.path = QString::fromStdString(url);
    return content;
}

}  // namespace

PermissionCenterView::PermissionCenterView(SandboxHomeAccess& home, SandboxApplicationsAccess& applications,
                                           PermissionCenterViewModel::Services services, QWidget* parent)
    : QScrollArea(parent), home_(home), applications_(applications), model_(std::move(services)) {
    setObjectName("permissions.center");
    setFocusPolicy(Qt::NoFocus);  // a page: the first Tab goes to its first control
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(20, 20, 20, 20);
    auto* column = new QWidget;
    // At a page width of 1000, 960 remain inside the margins: the column takes 720 and the
    // trailing stretch the other 240.
    column->setMaximumWidth(720);
    pageLayout->addWidget(column, 1);
    pageLayout->addStretch(0);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new TextLabel(localizedText("Permissions Center"),
                                      {.style = TextStyle::title2, .weight = QFont::DemiBold, .wrap = true}),
                        1);
    recheck_ = borderedButton(localizedText("Recheck"), "permissions.recheck", "arrow.clockwise");
    recheck_->setAccessibleDescription(localizedText("Rechecks the status of all permissions."));
    // Set while the label is still there, because refreshRecheck later empties the text and icon
    // and the button could otherwise shrink.
    recheck_->setMinimumHeight(recheck_->sizeHint().height());
    recheckIcon_ = recheck_->icon();
    // The checking form of the button: the spinner and "Checking…" inside it, in place of its label.
    auto* checking = new QHBoxLayout(recheck_);
    checking->setContentsMargins(12, 0, 12, 0);
    checking->setSpacing(6);
    checking->addStretch();
    recheckSpinner_ = new NovraSpinner(18, 2);
    recheckSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    checking->addWidget(recheckSpinner_);
    recheckChecking_ =
        new TextLabel(localizedText("Checking…"), {.style = TextStyle::callout, .weight = QFont::Medium});
    recheckChecking_->setAttribute(Qt::WA_TransparentForMouseEvents);
    checking->addWidget(recheckChecking_);
    checking->addStretch();
    titleRow->addWidget(recheck_, 0, Qt::AlignVCenter);
    header->addLayout(titleRow);
    header->addWidget(
        new TextLabel(localizedText("The status of each macOS permission Novra uses, why it is "
                                    "required, and what degrades if you deny it."),
                      {.style = TextStyle::callout, .tone = TextTone::secondary, .wrap = true}));
    layout->addLayout(header);
    // The model covers only the permission cards, so the two folder grants are revalidated
    // alongside it.
    connect(recheck_, &QPushButton::clicked, this, [this] {
        model_.refresh(true);
        home_.revalidate();
        applications_.revalidate();
    });

    // Granted folders, only in the sandbox.
    if (home.sandboxed()) {
        // Outside the sandbox foldersSection_ stays null, and the destructor and scheduleRebuild
        // go by that to leave the folders and the observer tokens alone.
        foldersSection_ = new QWidget;
        foldersSection_->setObjectName("permissions.grantedFolders");
        foldersLayout_ = new QVBoxLayout(foldersSection_);
        foldersLayout_->setContentsMargins(0, 0, 0, 0);
        foldersLayout_->setSpacing(10);
        foldersLayout_->addWidget(new TextLabel(localizedText("Granted Folders"),
                                                {.style = TextStyle::headline, .weight = QFont::DemiBold}));
        foldersLayout_->addWidget(permissionsCaption(localizedText(
            "Folders you granted through the file panel. Revoking takes effect immediately — the "
            "app asks again before the next scan.")));
        layout->addWidget(foldersSection_);
        homeToken_ = home_.observers().observe([this] { scheduleRebuild(); });
        applicationsToken_ = applications_.observers().observe([this] { scheduleRebuild(); });
        rebuildFolders();
    }

    // The notice.
    GlassCard* notice = permissionCardSurface(14);
    notice->setObjectName("permissions.notice");
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setSpacing(10);
    noticeRow->addWidget(new SymbolLabel("hand.raised.fill", 16, PaletteColor::accent), 0, Qt::AlignTop);
    auto* noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(2);
    const QString noticeTitle = localizedText("Novra never grants permissions on its own.");
    const QString noticeBody = localizedText(
        "Granting and revoking happen only in System Settings, under your control. The app only detects the "
        "status and guides you.");
    noticeTexts->addWidget(
        new TextLabel(noticeTitle, {.style = TextStyle::callout, .weight = QFont::DemiBold, .wrap = true}));
    noticeTexts->addWidget(permissionsCaption(noticeBody));
    noticeRow->addLayout(noticeTexts, 1);
    notice->contentLayout()->addLayout(noticeRow);
    notice->setAccessibleName(noticeTitle + " " + noticeBody);
    layout->addWidget(notice);

    // The loading row, then the cards.
    loadingRow_ = new QWidget;
    loadingRow_->setObjectName("permissions.loading");
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addStretch();
    loading->addWidget(new NovraSpinner(18, 2));
    loading->addWidget(new TextLabel(localizedText("Checking permission status…"),
                                     {.style = TextStyle::callout, .tone = TextTone::secondary}));
    loading->addStretch();
    layout->addWidget(loadingRow_);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(12);
    layout->addWidget(list_);
    layout->addStretch();
    setWidget(page);
    pageFit_ = new ScrollPageFit(this);

    confirmation_ = std::make_unique<ConfirmationPresenter>([this] {
        return new DestructiveConfirmationSheet(
            localizedText("Revoke access to this folder?"),
            localizedText("Novra immediately loses the ability to read it. Any scan or cleanup in progress "
                          "stops, and the permission panel will appear again before the next scan."),
            localizedText("Revoke"), "permissions.revokeConfirm",
            [this] {
                // Copied first, because clearing the target on the next line would leave nothing
                // to compare. With no target set, neither revoke runs.
                const std::optional<RevokeTarget> target = revokeTarget_;
                setRevokeTarget(std::nullopt);
                if (target == RevokeTarget::home) home_.revoke();
                if (target == RevokeTarget::applications) applications_.revoke();
            },
            [this] { setRevokeTarget(std::nullopt); }, this);
    });

    connect(&model_, &PermissionCenterViewModel::permissionsChanged, this,
            &PermissionCenterView::scheduleRebuild);
    connect(&model_, &PermissionCenterViewModel::hasCheckedOnceChanged, this,
            &PermissionCenterView::scheduleRebuild);
    connect(&model_, &PermissionCenterViewModel::isCheckingChanged, this,
            &PermissionCenterView::refreshRecheck);
    // The signals report later changes only, so the starting state is shown here directly.
    rebuildPermissions();
    refreshRecheck();
}

// Ends what could still call into the view. The grants live on after it, so their observers, which
// capture this, must go. The presenter's functions capture this too, so it is released while the
// other members still exist.
PermissionCenterView::~PermissionCenterView() {
    if (foldersSection_) {
        home_.observers().stopObserving(homeToken_);
        applications_.observers().stopObserving(applicationsToken_);
    }
    confirmation_.reset();
}

// Once a check has finished, or while one is running, showing the page again starts nothing.
void PermissionCenterView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (!model_.hasCheckedOnce() && !model_.isChecking()) model_.refresh(false);
}

// The cards are the direct children of list_, and findChildren returns them in the order they were
// made, which is the order of the permissions. rebuildPermissions relies on this when it compares
// position by position.
QList<PermissionRow*> PermissionCenterView::permissionRows() const {
    return list_->findChildren<PermissionRow*>(QString(), Qt::FindDirectChildrenOnly);
}

bool PermissionCenterView::showsLoadingRow() const { return loadingRow_->isVisibleTo(this); }

// Gathers changes into one rebuild: three notifications before the event loop turns start a single
// timer. The delay also lets a click handler return before the rebuild may delete the card it came
// from. With this as its context, the timer is dropped if the view is destroyed first.
void PermissionCenterView::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a change arriving during the rebuild schedules another pass
        // instead of being lost.
        rebuildPending_ = false;
        rebuildPermissions();
        if (foldersSection_) rebuildFolders();
        pageFit_->fit();
    });
}

// The loading row shows only until the first check has finished, and only while there are no
// permissions. An empty list after a check shows neither that row nor cards.
void PermissionCenterView::rebuildPermissions() {
    const bool loading = !model_.hasCheckedOnce() && model_.permissions().empty();
    loadingRow_->setVisible(loading);
    const QList<PermissionRow*> rows = permissionRows();
    const std::vector<ResolvedPermission>& permissions = model_.permissions();
    // The same permissions in the same order: each card shows its new status in place and keeps the focus.
    const bool samePermissions =
        rows.size() == static_cast<qsizetype>(permissions.size()) &&
        std::equal(permissions.begin(), permissions.end(), rows.begin(),
                   [](const ResolvedPermission& permission, const PermissionRow* row) {
                       // Only the ids count, since a changed status is what the update in place is
                       // for. The size test comes first and keeps std::equal from reading past the
                       // last row. Three cards against four permissions, or the same four in
                       // another order, lead to a full rebuild.
                       return permission.id() == row->permission().id();
                   });
    if (samePermissions) {
        for (std::size_t index = 0; index < permissions.size(); ++index)
            rows[static_cast<qsizetype>(index)]->setPermission(permissions[index]);
        return;
    }
    // Deleted at once and not with deleteLater, so permissionRows can no longer find the old cards
    // beside the new ones.
    for (PermissionRow* row : rows) delete row;
    for (const ResolvedPermission& permission : permissions) {
        const PermissionID id = permission.id();
        // The callbacks hold copies, because the loop's reference would not outlast a change of
        // the model's list.
        listLayout_->addWidget(new PermissionRow(
            permission, [this, permission] { model_.openSettings(permission); },
            [this, id] { model_.request(id); }, list_));
    }
}

// Both rows are made together on the first call, so homeRow_ stands for the pair; later calls only
// pass new content. Continue asks for the grant right away, while Revoke only sets the target that
// opens the confirmation.
void PermissionCenterView::rebuildFolders() {
    if (homeRow_) {
        homeRow_->setContent(folderContent(home_, "Home Folder", home_.homeURL()));
        applicationsRow_->setContent(
            folderContent(applications_, "Applications Folder", applications_.applicationsURL()));
        return;
    }
    homeRow_ = new GrantedFolderRow(
        folderContent(home_, "Home Folder", home_.homeURL()), [this] { home_.requestGrant(); },
        [this] { setRevokeTarget(RevokeTarget::home); });
    homeRow_->setObjectName("permissions.folder.home");
    applicationsRow_ = new GrantedFolderRow(
        folderContent(applications_, "Applications Folder", applications_.applicationsURL()),
        [this] { applications_.requestGrant(); }, [this] { setRevokeTarget(RevokeTarget::applications); });
    applicationsRow_->setObjectName("permissions.folder.applications");
    foldersLayout_->addWidget(homeRow_);
    foldersLayout_->addWidget(applicationsRow_);
}

// Switches the button between its label and its checking form. If it has the focus when a check
// starts, the page takes the focus and recheckHadFocus_ becomes true; when the check ends with the
// page still focused, the button gets it back. A focus moved elsewhere in the meantime stays
// there.
void PermissionCenterView::refreshRecheck() {
    const bool checking = model_.isChecking();
    // The press that started the check keeps the focus near: the disabled button hands it to the page.
    if (checking && recheck_->hasFocus()) setFocus(Qt::OtherFocusReason);
    // Comes after the focus has left the button, because Qt would pass a disabled widget's focus
    // to the next control, and before it returns, because a disabled widget can't take it.
    recheck_->setEnabled(!checking);
    recheck_->setText(checking ? QString() : localizedText("Recheck"));
    recheck_->setIcon(checking ? QIcon() : recheckIcon_);
    recheck_->setAccessibleName(checking ? localizedText("Checking…") : QString());
    recheckSpinner_->setVisible(checking);
    recheckChecking_->setVisible(checking);
    // The empty text gives no useful width during a check, so the inner layout supplies it; 0
    // removes that minimum afterwards.
    recheck_->setMinimumWidth(checking ? recheck_->layout()->sizeHint().width() : 0);
    if (!checking && hasFocus() && recheckHadFocus_) recheck_->setFocus(Qt::OtherFocusReason);
    recheckHadFocus_ = checking && hasFocus();
}

// Changes the target and the confirmation together, so the sheet is asked to show exactly when a
// target is set.
void PermissionCenterView::setRevokeTarget(std::optional<RevokeTarget> target) {
    if (revokeTarget_ == target) return;
    revokeTarget_ = target;
    confirmation_->setShown(revokeTarget_.has_value());
}

}  // namespace novra
