#!/usr/bin/python3
"""Drives the Apps screen of the real novra through the accessibility bus and the keyboard only, on a
fixture desktop: the Tool AppImage in ~/Applications with its entry, the Studio program folder under
~/.local/opt with its entry, a user Flatpak and a system entry in XDG_DATA_DIRS, each with data in the XDG
homes. Selects "nav.applications", checks that the list shows Studio and Tool by their entries' names and
that the header counts the two others as installed by a package manager, tabs to the list "apps.list",
types "t" to reach Tool and presses Return for its preview, presses "apps.preview.moveToTrash" in the
sheet and confirms with "apps.confirmMove" through their accessibility actions, then checks from outside
that the AppImage, its entry and its data are in the home's Trash (restorable by trash-list's reckoning),
that nothing of Studio, the Flatpak or the system entry moved, and that the history holds one record for
each moved item under one session. On the screen, in the sheet and after the move every usable control
has a name.

Usage: apps_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    end_problem, expect_focus, fail, focused, history_problem, keys, load_pyatspi, preflight, press_in_active_window,
    trash_problem, unnamed_controls, wait_for_history_records, wait_until, write_file)

APPIMAGE_HEAD = b"\x7fELF\x02\x01\x01\x00AI\x02"


def entry(name, exec_line, extra=""):
    return f"[Desktop Entry]\nType=Application\nName={name}\nExec={exec_line}\n{extra}".encode()


def executable(path, content):
    write_file(path, content)
    os.chmod(path, 0o755)
    return path


def fixture_desktop(session):
    """The four applications and their data; XDG_DATA_DIRS of the session names the Flatpak's exports and
    a system data folder of the fixture."""
    home, env = session.env["HOME"], session.env
    config, cache, data = env["XDG_CONFIG_HOME"], env["XDG_CACHE_HOME"], env["XDG_DATA_HOME"]
    system = os.path.join(os.path.dirname(home), "system-data")
    flatpak = os.path.join(data, "flatpak")
    env["XDG_DATA_DIRS"] = os.path.join(flatpak, "exports", "share") + ":" + system

    tool = executable(os.path.join(home, "Applications", "Tool-1.0-x86_64.AppImage"), APPIMAGE_HEAD + b"x" * 50_000)
    tool_entry = os.path.join(data, "applications", "tool.desktop")
    write_file(tool_entry, entry("Tool", tool + " %F", "Icon=tool\n"))
    write_file(os.path.join(config, "tool", "settings.ini"), b"p" * 300)
    write_file(os.path.join(cache, "tool", "cache.db"), b"c" * 20_000)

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
        "kept": (studio, studio_entry, os.path.join(cache, "studio"), paint_entry, exported,
                 os.path.join(home, ".var", "app", "org.example.Paint"), os.path.join(config, "viewer")),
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
            if not driver.showing(frame, "apps.row.Studio"):
                raise SessionError("the row apps.row.Studio is not shown")
            for other in ("apps.row.Paint", "apps.row.Viewer"):
                if driver.find(frame, other) is not None:
                    raise SessionError(f"{other} is listed, though a package manager owns it")
            texts = names_below(page)
            if not any("2 installed by a package manager" in text for text in texts):
                raise SessionError(f"the header does not count the two others: {texts}")
            expect_named(driver, page, "the Apps screen")

            # The keyboard alone: to the list, type-ahead to Studio, Return for its preview, Escape back
            # to its row; then to Tool, Return for its preview.
            tab_to(driver, session, page, "apps.list")
            keys(session, "s", "Return")
            wait_until(control_in_active_window(driver, application, "apps.preview.close"), 30,
                       what="Studio's preview")
            expect_focus(driver, active_window(driver, application), "opening Studio's preview")
            keys(session, "Escape")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "closing the preview with Escape", page="page.apps", on="apps.row.Studio")
            # Letters typed within the list's type-ahead interval (400 ms) make one search: "t" so soon after
            # "s" would look for "st" and stay on Studio. A person pauses longer between two searches.
            time.sleep(0.5)
            keys(session, "t", "Return")
            move = wait_until(control_in_active_window(driver, application, "apps.preview.moveToTrash"), 30,
                              what="an enabled apps.preview.moveToTrash in the active sheet")
            sheet_texts = names_below(active_window(driver, application))
            if not any(text.startswith("Tool") for text in sheet_texts):
                raise SessionError(f"the preview open is not Tool's: {sheet_texts}")
            expect_named(driver, active_window(driver, application), "the uninstall preview")
            expect_focus(driver, active_window(driver, application), "opening Tool's preview")
            driver.press(move, "apps.preview.moveToTrash")
            expect_focus(driver, active_window(driver, application), "asking to move Tool")
            press_in_active_window(driver, application, "apps.confirmMove")

            def banner():
                label = driver.find(frame, "apps.successSummary")  # the banner is read as one element
                if label is None or not driver.has(label, pyatspi.STATE_SHOWING):
                    return None
                label.clearCache()
                return label.name if label.name.startswith("Tool moved to the Trash") else None
            wait_until(banner, 120, what="the banner 'Tool moved to the Trash — … freed.'")
            expect_named(driver, page, "the Apps screen after the move")
            wait_until(lambda: driver.find(frame, "apps.row.Tool") is None, 60, what="Tool to leave the list")
            expect_focus(driver, frame, "the uninstall", page="page.apps", on="apps.list")
            records = wait_for_history_records(session, 4, timeout=30)
        except SessionError as error:
            return fail(str(error), session)

        problem = trash_problem(session, items["moved"], kept=items["kept"]) \
            or history_problem(records, items["moved"]) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
