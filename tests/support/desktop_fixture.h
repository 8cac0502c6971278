#pragma once
// A Linux desktop in a temporary folder for tests: a home with its data home, system data folders, a
// program search path, a dpkg database and Flatpak installations, plus helpers that place desktop entries,
// AppImages, program folders and Flatpak applications in it. Header-only.

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/apps/desktop_applications.h"
#include "tests/support/fixture_tree.h"

namespace novra::test {

class DesktopFixture {
public:
    // `root` must exist; the desktop is built below it.
    explicit DesktopFixture(std::string root) : root_(std::move(root)), tree_(root_) {
        tree_.folder("home/.local/share/applications");
        tree_.folder("usr/share/applications");
        tree_.folder("usr/bin");
        tree_.folder("var/lib/dpkg/info");
        tree_.folder("var/lib/flatpak");
    }

    const std::string& root() const { return root_; }
    const FixtureTree& tree() const { return tree_; }
    std::string home() const { return root_ + "/home"; }
    std::string dataHome() const { return home() + "/.local/share"; }
    std::string systemData() const { return root_ + "/usr/share"; }
    std::string userFlatpak() const { return dataHome() + "/flatpak"; }
    std::string systemFlatpak() const { return root_ + "/var/lib/flatpak"; }

    DesktopRoots roots() const {
        DesktopRoots roots;
        roots.home = home();
        roots.dataHome = dataHome();
        roots.dataDirs = {userFlatpak() + "/exports/share", systemFlatpak() + "/exports/share", systemData()};
        roots.searchPath = {home() + "/.local/bin", root_ + "/usr/bin"};
        roots.dpkgInfo = root_ + "/var/lib/dpkg/info";
        roots.dpkgStatus = root_ + "/var/lib/dpkg/status";
        roots.flatpakUser = userFlatpak();
        roots.flatpakSystem = {systemFlatpak()};
        roots.snapRoot = root_ + "/snap";
        roots.configHome = home() + "/.config";
        roots.cacheHome = home() + "/.cache";
        roots.stateHome = home() + "/.local/state";
        roots.configDirs = {root_ + "/etc/xdg"};
        return roots;
    }

    // The text of a simple application entry.
    static std::string entryText(std::string_view name, std::string_view exec, std::string_view extra = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + std::string(name) +
               "\nExec=" + std::string(exec) + "\n" + std::string(extra);
    }

    // An entry in the data home ("applications/<relative>").
    std::string userEntry(const std::string& relative, std::string_view text) const {
        return tree_.fileWithContent("home/.local/share/applications/" + relative, text);
    }
    // An entry in the system data folder.
    std::string systemEntry(const std::string& relative, std::string_view text) const {
        return tree_.fileWithContent("usr/share/applications/" + relative, text);
    }
    // An executable file (the AppImage mark at its start when `appImageMark`).
    std::string program(const std::string& relative, bool appImageMark = false) const {
        const std::string content = appImageMark ? std::string(
                                                       "\x7f"
                                                       "ELF\x02\x01\x01\0AI\x02",
                                                       11) +
                                                       "payload"
                                                 : std::string("#!/bin/sh\n");
        return tree_.fileWithContent(relative, content, 0755);
    }
    // An icon file of the user's icon theme `theme` in the "apps" context at 48x48 ("<name>.png").
    std::string appIcon(const std::string& name, const std::string& theme = "hicolor") const {
        return tree_.file("home/.local/share/icons/" + theme + "/48x48/apps/" + name + ".png");
    }
    // A dpkg package listing `paths`, with its version in the status file.
    void dpkgPackage(const std::string& package, const std::vector<std::string>& paths,
                     const std::string& version) const {
        std::string list;
        for (const std::string& path : paths) list += path + "\n";
        tree_.fileWithContent("var/lib/dpkg/info/" + package + ":amd64.list", list);
        status_ += "Package: " + package + "\nStatus: install ok installed\nVersion: " + version + "\n\n";
        std::ofstream(root_ + "/var/lib/dpkg/status", std::ios::trunc) << status_;
    }
    // A Flatpak application deployed in the user's (or the system) installation with its exported entry.
    std::string flatpak(const std::string& id, const std::string& name, bool user,
                        const std::string& version) const {
        const std::string installation = user ? "home/.local/share/flatpak" : "var/lib/flatpak";
        const std::string active = installation + "/app/" + id + "/current/active";
        tree_.fileWithContent(active + "/metadata", "[Application]\nname=" + id + "\n");
        tree_.fileWithContent(active + "/files/share/metainfo/" + id + ".metainfo.xml",
                              "<component><releases><release version=\"" + version +
                                  "\" date=\"2024-01-01\"/></releases></component>\n");
        const std::string entry = tree_.fileWithContent(
            active + "/export/share/applications/" + id + ".desktop",
            entryText(name, "/usr/bin/flatpak run --branch=stable --command=tool " + id + " @@u %U @@",
                      "Icon=" + id + "\nX-Flatpak=" + id + "\n"));
        return tree_.symlink(installation + "/exports/share/applications/" + id + ".desktop", entry);
    }

private:
    std::string root_;
    FixtureTree tree_;
    mutable std::string status_;
};

}  // namespace novra::test
