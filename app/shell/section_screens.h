#pragma once
// The screens of the main window's sections, built over the application's shared objects. Each section's
// factory sits here beside its row of the section table (sidebar_section.h).

#include <functional>

#include "app/shell/content_view.h"

namespace novra {

class AppContext;

// Builds the screen of the section's row. `context` must outlive every screen the factory builds.
SectionScreenFactory sectionScreens(AppContext& context);

// The tray panel with its two sampling models and the shared maintenance model; `openMainWindow` and
// `quit` are what the tray menu's "Open Novra" and "Quit" do. `context` must outlive the panel.
class TrayPanelView;
TrayPanelView* makeTrayPanel(AppContext& context, std::function<void()> openMainWindow,
                             std::function<void()> quit);

}  // namespace novra
