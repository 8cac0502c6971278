/*
 * Finds what a desktop application left in the user's folders and decides whether a given path
 * belongs to it. Folders are matched by name in the base folders that pass `homesOf`, the Flatpak
 * folder by identifier, and launch files by the program they run. `belongsToDesktopApplication`
 * builds on the same listing and reads it afresh at each call that gets that far, so its answer
 * follows the disk as it is then. Leftovers marked shared are listed but never make a path belong.
 */
#include "app/core/removal/uninstall_desktop_rules.h"

#include <algorithm>
#include <optional>
#include <set>

#include "app/core/apps/desktop_entry.h"
#include "app/core/text/lowercase.h"
#include "platform/env/user_folders.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/whole_file.h"

namespace novra::uninstall_rules {
namespace {

constexpr std::size_t kMaxLaunchFileBytes = 256 * 1024;

// The base folders judged where they really lead: one that leads to the home or into a user folder is
// passed over, as its entries are the user's own files.
std::vector<std::string> homesOf(const DesktopRoots& roots) {
    const std::vector<std::string> userFolders =
        userFolderPlaces(roots.home, {fs::appendingPathComponent(roots.home, ".config"), roots.configHome});
    std::vector<std::string> homes;
    for (const std::string& home : {roots.configHome, roots.cacheHome, roots.dataHome, roots.stateHome}) {
        std::optional<std::string> judged = judgedBaseFolder(home, roots.home, userFolders);
        // Two roots that lead to the same folder are kept once, or its entries would be listed
        // twice.
        if (judged && std::find(homes.begin(), homes.end(), *judged) == homes.end())
            homes.push_back(std::move(*judged));
    }
    return homes;
}

// Whether the program a launch file runs is the application's: its Exec (an autostart entry) or the
// first ExecStart (a service unit) names the same program, or one of the same file name found nowhere.
bool runsProgram(const std::string& path, const DesktopApplication& application, const DesktopRoots& roots) {
    // An application without a known program runs no launch file. Without this check, an
    // unresolved program below would compare equal to the missing one, and the file would be
    // claimed.
    if (!application.program) return false;
    std::error_code error;
    const auto text = fs::readWholeFile(path, error, kMaxLaunchFileBytes);
    if (!text) return false;
    std::optional<std::vector<std::string>> arguments;
    if (path.ends_with(".desktop")) {
        const auto entry = DesktopEntry::parse(*text);
        const auto exec = entry ? entry->string("Exec") : std::nullopt;
        if (exec) arguments = splitExecArguments(*exec);
    } else {
        std::size_t start = 0;
        while (start < text->size() && !arguments) {
            std::size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            // A last line without a newline ends at the end of the text; `start` then passes the
            // size and the loop ends.
            std::string_view line = std::string_view(*text).substr(start, end - start);
            start = end + 1;
            if (!line.starts_with("ExecStart=")) continue;
            line.remove_prefix(10);
            // systemd allows these characters before the program to change how it is run; they are
            // not part of its path. For example, "ExecStart=-/usr/bin/tool --quiet" leaves
            // "/usr/bin/tool --quiet".
            while (!line.empty() && std::string_view("@-:+!").find(line.front()) != std::string_view::npos) {
                line.remove_prefix(1);
            }
            arguments = splitExecArguments(std::string(line));
        }
    }
    if (!arguments) return false;
    const std::optional<std::string> program = resolveProgram(*arguments, roots.searchPath);
    return program == application.program;
}

// Expects a standardised path, as the folders it is compared with are standardised. Only direct
// children count: a .service file in a subfolder of systemd/user is not a launch file here.
bool isLaunchFile(std::string_view path, const DesktopRoots& roots) {
    const std::string autostart = fs::standardizePath(roots.configHome) + "/autostart";
    const std::string units = fs::standardizePath(roots.configHome) + "/systemd/user";
    return (fs::deletingLastPathComponent(path) == autostart && path.ends_with(".desktop")) ||
           (fs::deletingLastPathComponent(path) == units && path.ends_with(".service"));
}

}  // namespace

std::vector<std::string> dataFolderNames(const DesktopApplication& application) {
    return application.dataNames;
}

std::vector<DesktopLeftover> desktopLeftovers(const DesktopApplication& application,
                                              const DesktopApplicationIndex& index,
                                              const DesktopRoots& roots) {
    std::vector<DesktopLeftover> leftovers;
    std::set<std::string> wanted;
    for (const std::string& name : dataFolderNames(application)) wanted.insert(unicodeLowercased(name));
    const auto isOwnFile = [&](const std::string& path) {
        return std::find(application.ownFiles.begin(), application.ownFiles.end(), path) !=
               application.ownFiles.end();
    };
    for (const std::string& home : homesOf(roots)) {
        for (const std::string& name : fs::listVisibleNames(home).value_or(std::vector<std::string>{})) {
            const std::string path = home + "/" + name;
            // The application's own files are left out even when their name matches;
            // `belongsToDesktopApplication` accepts them by a separate test.
            if (!wanted.contains(unicodeLowercased(name)) || isOwnFile(path)) continue;
            leftovers.push_back({path, index.isClaimedByAnother(name, application)});
        }
    }
    const std::string sandbox = fs::standardizePath(roots.home) + "/.var/app/" + application.identifier;
    // The identifier becomes one component of the path, so it must be a plain name. With "..", for
    // instance, the result would be ~/.var itself, and with a slash it could name a folder
    // elsewhere.
    if (!application.identifier.empty() && application.identifier.find('/') == std::string::npos &&
        application.identifier != "." && application.identifier != "..") {
        std::error_code error;
        if (fs::entryInfo(sandbox, error)) {
            leftovers.push_back({sandbox, index.isClaimedByAnother(application.identifier, application)});
        }
    }
    // Built the same way as in `isLaunchFile`, so a file listed here is also recognised as a
    // launch file there.
    const std::string configHome = fs::standardizePath(roots.configHome);
    for (const auto& [folder, extension] :
         {std::pair<std::string, std::string_view>{configHome + "/autostart", ".desktop"},
          {configHome + "/systemd/user", ".service"}}) {
        for (const std::string& name : fs::listVisibleNames(folder).value_or(std::vector<std::string>{})) {
            const std::string path = folder + "/" + name;
            if (name.ends_with(extension) && runsProgram(path, application, roots))
                leftovers.push_back({path, false});
        }
    }
    return leftovers;
}

bool belongsToDesktopApplication(std::string_view path, const DesktopApplication& application,
                                 const DesktopApplicationIndex& index, const DesktopRoots& roots) {
    const std::string item = fs::standardizePath(path);
    // An empty or relative path has no fixed place to compare, so it belongs to nothing.
    if (item.empty() || item.front() != '/') return false;
    for (const std::string& own : application.ownFiles) {
        if (item == fs::standardizePath(own)) return true;
    }
    // This answer is final: a launch file that runs another program is refused even when one of
    // the leftover folders contains it.
    if (isLaunchFile(item, roots)) return runsProgram(item, application, roots);
    for (const DesktopLeftover& leftover : desktopLeftovers(application, index, roots)) {
        if (!leftover.shared && fs::isSameOrDescendant(item, leftover.path)) return true;
    }
    return false;
}

}  // namespace novra::uninstall_rules
