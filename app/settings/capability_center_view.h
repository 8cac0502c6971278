#pragma once
// The Permissions tab: what Novra can reach now with the control that grants or gives up each folder, a
// measurement of what this computer allows (run off the main thread, its report copied as text), the
// maintenance Novra leaves to the user with the command to copy, and a link to the permissions page,
// which opens inside the tab with a way back. Built in the interface language of the moment.

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/settings/model/capability_center_view_model.h"
#include "app/settings/model/permission_center_view_model.h"
#include "app/settings/settings_context.h"

class QStackedLayout;
class QVBoxLayout;

namespace novra {

class Announcer;
class SymbolLabel;
class PermissionCenterView;
class ScrollPageFit;
class TextLabel;

class CapabilityCenterView : public QWidget {
    Q_OBJECT
public:
    // What the tab uses besides the application's access objects; `standard` gives the application's.
    struct Services {
        CapabilityCenterViewModel::Services capabilities;
        // Made afresh each time the permissions page opens.
        std::function<PermissionCenterViewModel::Services()> permissions;
        // Speaks the tab's announcements; none: an announcer of the tab's own.
        Announcer* announcer = nullptr;
    };
    static Services standardServices(const SettingsContext& context);

    explicit CapabilityCenterView(const SettingsContext& context, QWidget* parent = nullptr);
    CapabilityCenterView(const SettingsContext& context, Services services, QWidget* parent = nullptr);
    ~CapabilityCenterView() override;

    CapabilityCenterViewModel& model() { return *model_; }
    QPushButton* runButton() const { return run_; }
    // The permissions page while it is open, else null.
    PermissionCenterView* permissionCenter() const { return center_; }
    bool showsPermissionCenter() const;
    // Back from the permissions page to the tab's first page.
    void closePermissionCenter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openPermissionCenter();
    // One access row's widgets, made once and shown by state.
    struct AccessRowWidgets {
        Capability capability = Capability::home();
        QWidget* widget = nullptr;
        SymbolLabel* icon = nullptr;
        SymbolLabel* granted = nullptr;
        QPushButton* revoke = nullptr;
        QPushButton* grant = nullptr;
        TextLabel* note = nullptr;
    };

    void rebuildAccessRows();
    AccessRowWidgets makeAccessRow(const CapabilityCenterViewModel::AccessRow& state);
    void updateAccessRow(AccessRowWidgets& row, const CapabilityCenterViewModel::AccessRow& state);
    void refreshDiagnostics();
    void refreshDiagnosticsNow();
    void refreshCopiedHints();

    SettingsContext context_;
    Services services_;
    std::unique_ptr<Announcer> ownAnnouncer_;
    Announcer* announcer_;
    std::unique_ptr<CapabilityCenterViewModel> model_;
    QStackedLayout* stack_;
    QWidget* capabilitiesPage_ = nullptr;
    QWidget* centerPage_ = nullptr;
    PermissionCenterView* center_ = nullptr;
    QVBoxLayout* accessLayout_;
    std::vector<AccessRowWidgets> accessRows_;
    QWidget* diagnosticsCard_ = nullptr;
    std::size_t shownResults_ = 0;
    QPushButton* run_;
    TextLabel* counts_;
    QPushButton* copyReport_;
    QWidget* results_;
    QVBoxLayout* resultsLayout_;
    std::vector<std::pair<std::string, QWidget*>> copiedLines_;
    std::vector<std::pair<std::string, QWidget*>> guideLines_;
    bool shownOnce_ = false;
    ScrollPageFit* pageFit_ = nullptr;  // the first page's, once it is built
};

}  // namespace novra
