#pragma once
// The permissions page: which system permissions Novra uses, why, what each unlocks and what degrades
// without it, with the live status of each and the way to grant it; when sandboxed, also the Home and
// Applications folder grants, granted through the folder panel and revoked after a confirmation. The
// first showing checks without opening Downloads, Desktop or Documents; "Recheck" opens them.

#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <memory>
#include <optional>

#include "app/settings/model/permission_center_view_model.h"

class QVBoxLayout;

namespace novra {

class ConfirmationPresenter;
class GrantedFolderRow;
class NovraSpinner;
class PermissionRow;
class SandboxApplicationsAccess;
class SandboxHomeAccess;
class ScrollPageFit;
class TextLabel;

class PermissionCenterView : public QScrollArea {
    Q_OBJECT
public:
    enum class RevokeTarget { home, applications };

    // The two grants must outlive the view.
    PermissionCenterView(SandboxHomeAccess& home, SandboxApplicationsAccess& applications,
                         PermissionCenterViewModel::Services services, QWidget* parent = nullptr);
    ~PermissionCenterView() override;

    PermissionCenterViewModel& model() { return model_; }
    QPushButton* recheckButton() const { return recheck_; }
    // Shown inside the recheck button while a check runs.
    NovraSpinner* recheckSpinner() const { return recheckSpinner_; }
    // The cards shown, in order; none while the loading row shows.
    QList<PermissionRow*> permissionRows() const;
    bool showsLoadingRow() const;
    // Null when not sandboxed.
    GrantedFolderRow* homeRow() const { return homeRow_; }
    GrantedFolderRow* applicationsRow() const { return applicationsRow_; }
    std::optional<RevokeTarget> revokeTarget() const { return revokeTarget_; }
    ConfirmationPresenter& revokeConfirmation() { return *confirmation_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildPermissions();
    void rebuildFolders();
    void refreshRecheck();
    void setRevokeTarget(std::optional<RevokeTarget> target);
    void scheduleRebuild();

    SandboxHomeAccess& home_;
    SandboxApplicationsAccess& applications_;
    PermissionCenterViewModel model_;
    QPushButton* recheck_;
    NovraSpinner* recheckSpinner_;
    TextLabel* recheckChecking_;
    bool recheckHadFocus_ = false;
    QIcon recheckIcon_;
    QWidget* foldersSection_ = nullptr;
    QVBoxLayout* foldersLayout_ = nullptr;
    GrantedFolderRow* homeRow_ = nullptr;
    GrantedFolderRow* applicationsRow_ = nullptr;
    QWidget* loadingRow_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::optional<RevokeTarget> revokeTarget_;
    std::unique_ptr<ConfirmationPresenter> confirmation_;
    bool rebuildPending_ = false;
    ScrollPageFit* pageFit_ = nullptr;
    std::size_t homeToken_ = 0;
    std::size_t applicationsToken_ = 0;
};

}  // namespace novra
