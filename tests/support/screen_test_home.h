#pragma once
// What a screen's view-model test stands on: a fixture home in a temporary folder (HOME, the XDG folders, no
// sandbox, English) with its Trash path, and the services the shell hands every screen, recording what they
// are asked (sounds, widget reloads) and keeping preferences in memory. A fixture derives from it beside
// ::testing::Test.

#include <memory>
#include <optional>
#include <string>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "app/ui/tasks/screen_services.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

struct ScreenTestHome {
    ScreenServices services() { return ScreenServices{*preferences, widgets, sounds, runs}; }

    TempDir dir;
    std::string home = dir / "home";
    ScopedEnvironment homeVariable{"HOME", home};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", home + "/.local/share"};
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", dir / "config"};
    ScopedEnvironment sandboxVariable{"APP_SANDBOX_CONTAINER_ID", std::nullopt};
    ScopedEnvironment languageVariable{"LANGUAGE", "en"};
    std::string trashPath = home + "/.local/share/Trash";
    FixtureTree tree{home};

    std::shared_ptr<MemoryPreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
};

}  // namespace novra::test
