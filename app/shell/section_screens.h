#pragma once
// The screens of the main window's sections, built over the application's shared objects: the Clean
// screen for Clean, the "not built yet" page for the sections whose screens do not exist yet.

#include "app/shell/content_view.h"

namespace novra {

class AppContext;

// `context` must outlive every screen the factory builds.
SectionScreenFactory sectionScreens(AppContext& context);

}  // namespace novra
