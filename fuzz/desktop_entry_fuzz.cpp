// A desktop entry file, as the index of the desktop's applications reads it: the parser, its locale keys
// and Exec splitting, then the whole index over a data home holding that entry beside an AppImage.

#include <string>

#include "app/core/apps/desktop_applications.h"
#include "app/core/apps/desktop_entry.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = novra::fuzz::asText(data, size);
    if (const auto entry = novra::DesktopEntry::parse(text)) {
        (void)entry->localeString("Name", novra::EntryLocale::parse("de_DE.UTF-8@euro"));
        (void)entry->boolean("NoDisplay");
        if (const auto exec = entry->string("Exec")) {
            if (const auto arguments = novra::splitExecArguments(*exec)) {
                (void)novra::resolveProgram(*arguments, {"/usr/bin"});
            }
        }
    }

    const std::string root = novra::fuzz::scratchFolder() + "/desktop";
    novra::fuzz::resetFolder(root);
    novra::fuzz::writeFile(root + "/home/.local/share/applications/tool.desktop", text);
    novra::fuzz::writeFile(root + "/home/Applications/Tool-1.0-x86_64.AppImage", "payload");
    novra::DesktopRoots roots = novra::DesktopRoots::forHome(root + "/home");
    roots.dataDirs = {root + "/usr/share"};
    roots.dpkgInfo = root + "/dpkg";
    roots.dpkgStatus = root + "/dpkg/status";
    roots.flatpakSystem = {root + "/flatpak"};
    roots.snapRoot = root + "/snap";
    const novra::DesktopApplicationIndex index(roots);
    for (const novra::DesktopApplication& application : index.applications()) {
        for (const std::string& file : application.ownFiles) {
            // What an uninstall would move never leaves the home.
            if (file.rfind(root + "/home/", 0) != 0) __builtin_trap();
        }
        (void)application.removalCommand();
        (void)index.isClaimedByAnother(application.identifier, application);
    }
    return 0;
}
