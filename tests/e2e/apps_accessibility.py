#!/usr/bin/python3
"""Drives the Apps screen of the real novra through the accessibility bus and the keyboard only, on a
fixture home: selects "nav.applications", tabs to the list "apps.list", types "t" to reach Tool and
presses Return for its preview, presses "apps.preview.moveToTrash" in the sheet and confirms with
"apps.confirmMove" through their accessibility actions, then checks from outside that the bundle and its
leftovers are in the home's Trash (restorable by trash-list's reckoning), that the other application
stayed, and that the history holds one record for each moved item under one session. On the screen, in
the sheet and after the move every usable control has a name.

Usage: apps_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    end_problem, fail, focused, history_problem, keys, load_pyatspi, preflight, press_in_active_window,
    trash_problem, unnamed_controls, wait_for_history_records, wait_until, write_file)

INFO_PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>{identifier}</string>
<key>CFBundleName</key><string>{name}</string>
<key>CFBundleShortVersionString</key><string>1.0</string>
</dict></plist>
"""


def app_bundle(folder, name, identifier):
    bundle = os.path.join(folder, name + ".app")
    write_file(os.path.join(bundle, "Contents", "Info.plist"),
               INFO_PLIST.format(identifier=identifier, name=name).encode())
    write_file(os.path.join(bundle, "Contents", "Resources", "data.bin"), b"x" * 50_000)
    return bundle


def fixture_home(home):
    """Tool with a cache folder and a preference file, and an Other app that stays."""
    applications = os.path.join(home, "Applications")
    items = {
        "moved": [app_bundle(applications, "Tool", "com.example.tool"),
                  os.path.join(home, "Library", "Caches", "com.example.tool"),
                  os.path.join(home, "Library", "Preferences", "com.example.tool.plist")],
        "kept": app_bundle(applications, "Other", "com.example.other"),
    }
    write_file(os.path.join(items["moved"][1], "cache.db"), b"c" * 20_000)
    write_file(items["moved"][2], b"p" * 300)
    return items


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
        items = fixture_home(session.env["HOME"])
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.applications")
            wait_until(lambda: driver.find(frame, "page.apps"), 30, what="the Apps page")

            page = driver.find(frame, "page.apps")
            wait_until(lambda: driver.showing(frame, "apps.row.Tool"), 60, what="the row apps.row.Tool")
            expect_named(driver, page, "the Apps screen")

            # The keyboard alone: to the list, type-ahead to Tool, Return for its preview.
            tab_to(driver, session, page, "apps.list")
            keys(session, "t", "Return")
            move = wait_until(control_in_active_window(driver, application, "apps.preview.moveToTrash"), 30,
                              what="an enabled apps.preview.moveToTrash in the active sheet")
            expect_named(driver, active_window(driver, application), "the uninstall preview")
            driver.press(move, "apps.preview.moveToTrash")
            press_in_active_window(driver, application, "apps.confirmMove")

            def banner():
                label = driver.find(frame, "apps.successSummary")  # the banner is read as one element
                if label is None or not driver.has(label, pyatspi.STATE_SHOWING):
                    return None
                label.clearCache()
                return label.name if label.name.startswith("Tool moved to the Trash") else None
            wait_until(banner, 120, what="the banner 'Tool moved to the Trash — … freed.'")
            expect_named(driver, page, "the Apps screen after the move")
            records = wait_for_history_records(session, 3, timeout=30)
        except SessionError as error:
            return fail(str(error), session)

        problem = trash_problem(session, items["moved"], kept=(items["kept"],)) \
            or history_problem(records, items["moved"]) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
