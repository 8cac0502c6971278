/*
 * Builds a throwaway home full of desktop entries, points the applications model at that home
 * alone, and times the model twice over it. The first timing runs from the start of the scan until
 * the model stops scanning, with the event loop turning in between. The second takes the slowest
 * of eight growing search texts, so it needs the finished list of the first. Both figures go to
 * standard output as one JSON line, and the home is deleted before the exit status is taken from
 * the model.
 */
#include "bench/apps_list_command.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/access/widget_data/widget_reloader.h"
#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/features/apps/model/applications_view_model.h"
#include "app/ui/tasks/removal_run_registry.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {

namespace {

// "/tmp/novra-bench-apps-XXXXXX", a home whose data home's "applications" holds `count` entries, each
// launching its own program folder under ~/.local/opt.
std::string writeDesktop(std::int64_t count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "novra-bench-apps-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so from here on pattern is the path of
    // the real folder. An empty result tells the caller that no home could be made.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path home(pattern);
    std::filesystem::create_directories(home / ".local/share/applications");
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string id = "app" + std::to_string(i);
        const std::filesystem::path program = home / ".local/opt" / id / "bin" / id;
        std::filesystem::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\n";
        // A new file has no execute bit; owner_all adds it, so the entry's Exec names a program
        // that can be run.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        std::ofstream(home / ".local/share/applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=App " << i << "\nName[de]=Programm " << i
            << "\nExec=\"" << program.string() << "\" %F\nIcon=" << id << "\nStartupWMClass=App" << i << "\n";
    }
    return pattern;
}

}  // namespace

int runAppsListCommand(const std::vector<std::string>& arguments) {
    std::int64_t count = 2000;
    // The count is assigned inside the condition. atoll gives 0 for text without leading digits,
    // so "abc" and "0" both fail the test and end in the usage message.
    if (arguments.size() > 1 || (arguments.size() == 1 && (count = std::atoll(arguments[0].c_str())) < 1)) {
        std::fprintf(stderr, "usage: novra-bench apps-list [COUNT]\n");
        return 2;
    }
    int argc = 1;
    char name[] = "novra-bench";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    const std::string home = writeDesktop(count);
    if (home.empty()) return 1;
    MemoryPreferenceStore preferences;
    MemoryPreferenceStore group;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{group, reloader};
    RecordingSoundPlayer sounds;
    RemovalRunRegistry runs;
    ApplicationsSources sources;
    sources.realHome = [home] { return home; };
    sources.desktopRoots = [home] {
        DesktopRoots roots = DesktopRoots::forHome(home);
        // This folder is never created. Pointing the system-wide locations at it keeps the
        // machine's own applications out of the listing, which would otherwise change the count
        // and the time.
        roots.dataDirs = {home + "/none"};
        roots.dpkgInfo = home + "/none";
        roots.flatpakSystem = {};
        return roots;
    };
    // Declared after the stores, the sounds and the registry it is given, so it is destroyed
    // before them.
    ApplicationsViewModel model(ScreenServices{preferences, widgets, sounds, runs}, sources);

    const auto start = std::chrono::steady_clock::now();
    model.scanApplications(home + "/none");
    while (model.isScanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const std::chrono::duration<double> listing = std::chrono::steady_clock::now() - start;

    // Typing "app 1999" one character at a time; the screen reads the filtered list after each.
    const QString typed = QStringLiteral("app 1999");
    double slowest = 0;
    // Overwritten at each length, so the printed figure belongs to the full text. With the default
    // count, "App 1999" is the name of the last entry written.
    std::size_t matches = 0;
    for (int length = 1; length <= typed.size(); ++length) {
        const auto keystroke = std::chrono::steady_clock::now();
        model.setSearchText(typed.left(length));
        matches = model.filteredApplications().size();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - keystroke;
        slowest = std::max(slowest, seconds.count());
    }
    std::printf(
        "{\"apps\": %zu, \"secondsToList\": %.6f, \"slowestKeystrokeSeconds\": %.6f, \"matches\": %zu}\n",
        model.applications().size(), listing.count(), slowest, matches);
    // With an error code the removal does not throw, and a failed cleanup leaves the exit status
    // as it is.
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return model.hasScanned() ? 0 : 1;
}

}  // namespace novra
