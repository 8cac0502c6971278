#pragma once
// The screens of the main window's sections, built over the application's shared objects: the Clean
// screen for Clean, the "not built yet" page for the sections whose screens do not exist yet.

#include <functional>

#include "app/shell/content_view.h"

namespace novra {

class AppContext;

// `context` must outlive every screen the factory builds.
SectionScreenFactory sectionScreens(AppContext& context);

// The tray panel with its two sampling models and the shared maintenance model; `openMainWindow` and
// `quit` are what the tray menu's "Open Novra" and "Quit" do. `context` must outlive the panel.
class MenuBarView;
MenuBarView* makeTrayPanel(AppContext& context, std::function<void()> openMainWindow,
                           std::function<void()> quit);

}  // namespace novra
