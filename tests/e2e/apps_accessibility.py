#!/usr/bin/python3
"""Drives the Apps screen of the real novra through the accessibility bus and the keyboard only, on a
fixture desktop: the Tool AppImage in ~/Applications with its entry, the Studio program folder under
~/.local/opt with its entry, a user Flatpak and a system entry in XDG_DATA_DIRS, each with data in the XDG
homes, and the machine's own /usr/share, of which one application a Debian package installed is picked at
run time. Tool's entry names the window class "git" (~/.config/git holds the user's settings) and an icon
a hidden entry names too; a stand-in `flatpak` first on PATH records its arguments.
Selects "nav.applications", checks that the list shows every application by its entry's name (the
Debian one with its package's version), finds the Debian application by a search and reads the command
its preview gives ("sudo apt remove <package>"), finds the user Flatpak the same way, reads its command,
confirms its uninstall and checks that Flatpak was run with the fixed arguments and that only its
~/.var/app data went to the Trash. Then tabs to the list "apps.list", types "too" to reach Tool and presses
Return for its preview, presses "apps.preview.moveToTrash" in the sheet and confirms with
"apps.confirmMove" through their accessibility actions, then checks from outside that the AppImage, its
entry and its data are in the home's Trash (restorable by trash-list's reckoning), that nothing of
Studio, the Debian application, the Flatpak's installation or the system entry moved, nor ~/.config/git or
the shared icon, and that the history holds one record for each moved item, each uninstall under a
session of its own. On the screen, in the sheets and after the moves every usable control has a name.

Usage: apps_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    end_problem, expect_focus, fail, focused, history_problem, keys, load_pyatspi, preflight, press_in_active_window,
    trash_problem, unnamed_controls, wait_for_history_records, wait_until, window_of, write_file, xdotool)

APPIMAGE_HEAD = b"\x7fELF\x02\x01\x01\x00AI\x02"


def entry(name, exec_line, extra=""):
    return f"[Desktop Entry]\nType=Application\nName={name}\nExec={exec_line}\n{extra}".encode()


def executable(path, content):
    write_file(path, content)
    os.chmod(path, 0o755)
    return path


def desktop_group(path):
    """The keys of the "Desktop Entry" group of the entry at `path` (no locale forms); None when unreadable."""
    try:
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
    except (OSError, UnicodeDecodeError):
        return None
    keys_, group = {}, None
    for line in lines:
        if line.startswith("["):
            group = line.strip()
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys_.setdefault(key.strip(), value.strip())
    return keys_


def debian_application(path_variable):
    """(desktop id, name, package, version) of the first entry in /usr/share/applications that a menu
    shows and a Debian package lists; None when the machine has none."""
    folder = "/usr/share/applications"
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        path = os.path.join(folder, name)
        entry = desktop_group(path)
        if not name.endswith(".desktop") or not entry or entry.get("Type") != "Application":
            continue
        if entry.get("NoDisplay") == "true" or entry.get("Hidden") == "true" or not entry.get("Name") \
                or not entry.get("Exec"):
            continue
        tried = entry.get("TryExec")
        if tried and not (os.access(tried, os.X_OK) if tried.startswith("/")
                          else shutil.which(tried, path=path_variable)):
            continue
        owner = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if owner.returncode != 0 or ": " not in owner.stdout:
            continue
        package = owner.stdout.split(": ", 1)[0].split(",")[0].split(":")[0].strip()
        if not re.fullmatch(r"[a-z0-9][a-z0-9+.-]+", package):
            continue
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
        return name[:-len(".desktop")], entry["Name"], package, version.stdout.strip()
    return None


def stand_in_flatpak(session):
    """A `flatpak` first on the session's PATH that writes its arguments, one a line, and succeeds; the
    file it writes them to."""
    folder = os.path.join(session.folder, "stand-in")
    record = os.path.join(session.folder, "flatpak-arguments")
    executable(os.path.join(folder, "flatpak"),
               f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{record}'\n".encode())
    session.env["PATH"] = folder + ":" + session.env["PATH"]
    return record


def fixture_desktop(session):
    """The four applications and their data; XDG_DATA_DIRS of the session names the Flatpak's exports, a
    system data folder of the fixture and the machine's /usr/share."""
    home, env = session.env["HOME"], session.env
    config, cache, data = env["XDG_CONFIG_HOME"], env["XDG_CACHE_HOME"], env["XDG_DATA_HOME"]
    system = os.path.join(os.path.dirname(home), "system-data")
    flatpak = os.path.join(data, "flatpak")
    env["XDG_DATA_DIRS"] = ":".join((os.path.join(flatpak, "exports", "share"), system, "/usr/share"))

    tool = executable(os.path.join(home, "Applications", "Tool-1.0-x86_64.AppImage"), APPIMAGE_HEAD + b"x" * 50_000)
    tool_entry = os.path.join(data, "applications", "tool.desktop")
    # Tool's window class is a common tool's name and its icon one a hidden entry names too: neither the
    # tool's folder nor the icon is Tool's own.
    write_file(tool_entry, entry("Tool", tool + " %F", "Icon=tool\nStartupWMClass=git\n"))
    write_file(os.path.join(config, "tool", "settings.ini"), b"p" * 300)
    write_file(os.path.join(cache, "tool", "cache.db"), b"c" * 20_000)
    git_config = os.path.join(config, "git")
    write_file(os.path.join(git_config, "config"), b"[user]\n\tname = Ana\n")
    shared_icon = os.path.join(data, "icons", "hicolor", "48x48", "apps", "tool.png")
    write_file(shared_icon, b"\x89PNG\r\n\x1a\n")
    write_file(os.path.join(data, "applications", "tool-helper.desktop"),
               entry("Tool Helper", "/bin/true", "NoDisplay=true\nIcon=tool\n"))

    studio = executable(os.path.join(home, ".local", "opt", "Studio", "bin", "studio"), b"#!/bin/sh\n")
    studio_entry = os.path.join(data, "applications", "studio.desktop")
    write_file(studio_entry, entry("Studio", studio, "Icon=studio\n"))
    write_file(os.path.join(cache, "studio", "cache.db"), b"s" * 1_000)

    active = os.path.join(flatpak, "app", "org.example.Paint", "current", "active")
    paint_entry = os.path.join(active, "export", "share", "applications", "org.example.Paint.desktop")
    write_file(paint_entry, entry("Paint", "/usr/bin/flatpak run org.example.Paint",
                                  "Icon=org.example.Paint\nX-Flatpak=org.example.Paint\n"))
    exported = os.path.join(flatpak, "exports", "share", "applications", "org.example.Paint.desktop")
    os.makedirs(os.path.dirname(exported), exist_ok=True)
    os.symlink(paint_entry, exported)
    write_file(os.path.join(home, ".var", "app", "org.example.Paint", "config", "paint.ini"), b"f" * 100)

    write_file(os.path.join(system, "applications", "viewer.desktop"), entry("Viewer", "/bin/true"))
    write_file(os.path.join(config, "viewer", "viewer.ini"), b"v" * 100)

    return {
        "moved": [tool, tool_entry, os.path.join(config, "tool"), os.path.join(cache, "tool")],
        "paint data": os.path.join(home, ".var", "app", "org.example.Paint"),
        "kept": (studio, studio_entry, os.path.join(cache, "studio"), paint_entry, exported,
                 os.path.join(flatpak, "app", "org.example.Paint", "current", "active"),
                 os.path.join(config, "viewer"), git_config, shared_icon),
    }


def names_below(root):
    """The names of `root` and of everything below it."""
    if root is None:
        return []
    root.clearCache()
    names = [root.name or ""]
    for index in range(root.childCount):
        names += names_below(root.getChildAtIndex(index))
    return names


def identifier_of(control):
    return (control.description or "").split("\n")[0] if control is not None else ""


def active_window(driver, application):
    """The window of novra that is the active one (a sheet is a window of its own)."""
    for index in range(application.childCount):
        window = application.getChildAtIndex(index)
        if window is not None and driver.has(window, driver.pyatspi.STATE_ACTIVE):
            return window
    return None


def tab_to(driver, session, root, identifier, presses=20):
    """Presses Tab until the control `identifier` below `root` has the keyboard focus."""
    passed = []
    for _ in range(presses):
        current = identifier_of(focused(driver, root))
        if current == identifier:
            return
        passed.append(current)
        keys(session, "Tab")
        try:
            wait_until(lambda: identifier_of(focused(driver, root)) != current, 3, what="the focus to move")
        except SessionError:
            pass
    raise SessionError(f"Tab never reached {identifier}; the focus went {passed}")


def tab_back_to(driver, session, root, identifier, presses=20):
    """Presses Shift+Tab until the control `identifier` below `root` has the keyboard focus."""
    for _ in range(presses):
        if identifier_of(focused(driver, root)) == identifier:
            return
        keys(session, "shift+Tab")
        time.sleep(0.1)
    raise SessionError(f"Shift+Tab never reached {identifier}")


def search_for(driver, session, page, text):
    """Types `text` into the emptied search field, as a person does."""
    tab_back_to(driver, session, page, "apps.search")
    keys(session, "ctrl+a", "BackSpace")
    if text:
        xdotool(session, "type", "--delay", "40", text)


def open_only_row(driver, session, application, frame, page, row):
    """With the search leaving one row, the row `row`: tabs to the list and opens its preview with Return;
    returns the sheet's window."""
    wait_until(lambda: driver.showing(frame, row), 30, what=f"the row {row}")
    tab_to(driver, session, page, "apps.list")
    keys(session, "Return")
    wait_until(control_in_active_window(driver, application, "apps.preview.close"), 30, what=f"{row}'s preview")
    return active_window(driver, application)


def command_of(driver, sheet):
    label = driver.find(sheet, "apps.preview.commandText")
    if label is None:
        raise SessionError("the preview shows no command")
    label.clearCache()
    return label.name


def expect_named(driver, root, where):
    if root is None:
        raise SessionError(f"{where} is not on the accessibility bus")
    unnamed = unnamed_controls(driver, root)
    if unnamed:
        raise SessionError(f"{where}: controls without a name: {unnamed}")


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list", "xdotool"))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        items = fixture_desktop(session)
        record = stand_in_flatpak(session)
        debian = debian_application(session.env["PATH"])
        if debian is None:
            return fail("no application of /usr/share/applications that a Debian package lists is shown "
                        "(scripts/bootstrap installs some)")
        debian_id, debian_name, debian_package, debian_version = debian
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.applications")
            wait_until(lambda: driver.find(frame, "page.apps"), 30, what="the Apps page")
            expect_focus(driver, frame, "opening Apps", sidebar=True)

            page = driver.find(frame, "page.apps")
            wait_until(lambda: driver.showing(frame, "apps.row.Tool"), 60, what="the row apps.row.Tool")
            # Every application a menu shows is listed, what a package manager owns too.
            for row in ("apps.row.Studio", "apps.row.Paint", "apps.row.Viewer", "apps.row." + debian_name):
                if driver.find(frame, row) is None:
                    raise SessionError(f"the row {row} is not listed")
            debian_row = driver.find(frame, "apps.row." + debian_name)
            debian_row.clearCache()
            if debian_version and f"Version {debian_version}" not in debian_row.name:
                raise SessionError(f"{debian_name} is read as {debian_row.name!r}, without {debian_version}")
            expect_named(driver, page, "the Apps screen")

            # The Debian application, found by its identifier: its preview gives the command to copy.
            search_for(driver, session, page, debian_id)
            sheet = open_only_row(driver, session, application, frame, page, "apps.row." + debian_name)
            if command_of(driver, sheet) != f"sudo apt remove {debian_package}":
                raise SessionError(f"{debian_name}'s preview gives {command_of(driver, sheet)!r}")
            expect_named(driver, sheet, f"the preview of {debian_name}")
            keys(session, "Escape")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, f"closing {debian_name}'s preview", page="page.apps")

            # The user Flatpak, found by its name: Flatpak uninstalls it, its data goes to the Trash.
            search_for(driver, session, page, "paint")
            sheet = open_only_row(driver, session, application, frame, page, "apps.row.Paint")
            if command_of(driver, sheet) != "flatpak uninstall --user org.example.Paint":
                raise SessionError(f"Paint's preview gives {command_of(driver, sheet)!r}")
            expect_named(driver, sheet, "the preview of Paint")
            driver.press(wait_until(control_in_active_window(driver, application, "apps.preview.moveToTrash"), 30,
                                    what="Paint's enabled move button"), "apps.preview.moveToTrash")
            expect_focus(driver, window_of(wait_until(control_in_active_window(driver, application, "apps.confirmMove"),
                                                      30, what="Paint's confirmation")), "asking to move Paint")
            press_in_active_window(driver, application, "apps.confirmMove")

            def banner_starting(text):
                def banner():
                    label = driver.find(frame, "apps.successSummary")  # the banner is read as one element
                    if label is None or not driver.has(label, pyatspi.STATE_SHOWING):
                        return None
                    label.clearCache()
                    # The name sits between isolation marks, so it turns nothing in the sentence around.
                    plain = "".join(c for c in label.name if c not in "\u2066\u2068\u2069")
                    return label.name if plain.startswith(text) else None
                return banner
            wait_until(banner_starting("Paint uninstalled; its data moved to the Trash"), 120,
                       what="the banner 'Paint uninstalled; its data moved to the Trash — … freed.'")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "Paint's uninstall", page="page.apps")
            with open(record) as stream:
                arguments = stream.read().splitlines()
            if arguments != ["uninstall", "--user", "--noninteractive", "--assumeyes", "org.example.Paint"]:
                raise SessionError(f"flatpak ran with {arguments}")
            paint_records = wait_for_history_records(session, 1, timeout=30)
            search_for(driver, session, page, "")
            wait_until(lambda: driver.showing(frame, "apps.row.Studio"), 30, what="the whole list again")

            # The keyboard alone: to the list, type-ahead to Studio, Return for its preview, Escape back
            # to its row; then to Tool, Return for its preview.
            tab_to(driver, session, page, "apps.list")
            keys(session, "s", "t", "u", "Return")
            wait_until(control_in_active_window(driver, application, "apps.preview.close"), 30,
                       what="Studio's preview")
            expect_focus(driver, active_window(driver, application), "opening Studio's preview")
            keys(session, "Escape")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "closing the preview with Escape", page="page.apps", on="apps.row.Studio")
            # Letters typed within the list's type-ahead interval (400 ms) make one search: "t" so soon after
            # "stu" would look for "stut". A person pauses longer between two searches.
            time.sleep(0.5)
            keys(session, "t", "o", "o", "Return")
            move = wait_until(control_in_active_window(driver, application, "apps.preview.moveToTrash"), 30,
                              what="an enabled apps.preview.moveToTrash in the active sheet")
            sheet_texts = names_below(active_window(driver, application))
            if not any(text.startswith("Tool") for text in sheet_texts):
                raise SessionError(f"the preview open is not Tool's: {sheet_texts}")
            expect_named(driver, active_window(driver, application), "the uninstall preview")
            expect_focus(driver, active_window(driver, application), "opening Tool's preview")
            driver.press(move, "apps.preview.moveToTrash")
            # The question is its own window: wait for it before asking where the keyboard is, since the
            # preview stays the active window until it shows.
            expect_focus(driver, window_of(wait_until(control_in_active_window(driver, application, "apps.confirmMove"),
                                                      30, what="Tool's confirmation")), "asking to move Tool")
            press_in_active_window(driver, application, "apps.confirmMove")

            wait_until(banner_starting("Tool moved to the Trash"), 120,
                       what="the banner 'Tool moved to the Trash — … freed.'")
            expect_named(driver, page, "the Apps screen after the move")
            wait_until(lambda: driver.find(frame, "apps.row.Tool") is None, 60, what="Tool to leave the list")
            expect_focus(driver, frame, "the uninstall", page="page.apps", on="apps.list")
            records = wait_for_history_records(session, 5, timeout=30)
        except SessionError as error:
            return fail(str(error), session)

        tool_records = [record_ for record_ in records if record_ not in paint_records]
        problem = trash_problem(session, items["moved"] + [items["paint data"]], kept=items["kept"]) \
            or history_problem(paint_records, [items["paint data"]]) \
            or history_problem(tool_records, items["moved"]) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
