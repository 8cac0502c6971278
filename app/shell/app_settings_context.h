#pragma once
// The settings window's view of the application: its shared objects, and the scheduler, the updater and
// the quit behaviour of the shell behind the callbacks the settings use.

#include "app/settings/settings_context.h"

namespace novra {

class AppContext;

// Refers to `context`, which must outlive every settings view built over it.
SettingsContext appSettingsContext(AppContext& context);

}  // namespace novra
