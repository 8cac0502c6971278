#pragma once
// The main view once onboarding and the home-folder grant are in order: the sidebar beside the screen of
// the selected section. It owns the selection and the automatic-scan flag, follows deep links and Quick
// Clean requests, and builds a section's screen when it is first shown and keeps it (the screen owns its
// state).

#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "app/shell/deep_link_route.h"
#include "app/shell/sidebar_section.h"
#include "app/ui/design/backgrounds.h"

class QHBoxLayout;

namespace novra {

class LocalizationManager;
class NavigationSidebar;
class SystemTasksViewModel;
class ContentView;

// Builds the screen of a section; the view takes ownership. Screens read the automatic-scan flag from
// the view (Clean follows `autoStartCleanChanged`).
using SectionScreenFactory = std::function<QWidget*(SidebarSection, ContentView&)>;

// The plain "not built yet" page of a section whose screen does not exist yet.
QWidget* makeNotBuiltScreen(SidebarSection section, ContentView& view);

class ContentView : public WindowBackground {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 860;
    static constexpr int kMinimumHeight = 560;

    // `maintenance` is the shared maintenance model, whose `quickCleanRequested` flag the "quickclean"
    // link raises and the Clean screen lowers.
    ContentView(const LocalizationManager& localization, SystemTasksViewModel& maintenance,
                SectionScreenFactory screens = makeNotBuiltScreen, QWidget* parent = nullptr);

    SidebarSection selected() const { return selected_; }
    // The selection binding: shows `section` and its screen (built on first use, then kept), and retitles
    // the window.
    void select(SidebarSection section);
    bool autoStartClean() const { return autoStartClean_; }
    void setAutoStartClean(bool on);

    // The window title: the selected section's title in the interface language.
    QString title() const;
    QWidget* screen() const { return screen_; }
    NavigationSidebar* sidebar() const { return sidebar_; }
    const LocalizationManager& localization() const { return localization_; }

    // Hands an opened link to the router.
    void openUrl(const QString& url);

signals:
    void titleChanged(const QString& title);
    void selectedChanged(novra::SidebarSection section);
    void autoStartCleanChanged(bool on);
    // The sidebar's settings entry was pressed.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showScreen(SidebarSection section);

    const LocalizationManager& localization_;
    SystemTasksViewModel& maintenance_;
    SectionScreenFactory screens_;
    NavigationSidebar* sidebar_;
    QHBoxLayout* layout_;
    QWidget* screen_ = nullptr;
    std::map<SidebarSection, QWidget*> builtScreens_;
    SidebarSection selected_ = SidebarSection::clean;
    bool autoStartClean_ = false;
};

}  // namespace novra
