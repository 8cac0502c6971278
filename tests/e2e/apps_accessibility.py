#!/usr/bin/python3
"""Drives the Apps screen of the real novra through the accessibility bus on a fixture home: selects
"nav.applications", clicks the row "apps.row.Tool" where it shows, presses "apps.preview.moveToTrash" in
the preview sheet and confirms with "apps.confirmMove", then checks from outside that the bundle and its
leftovers are in the home's Trash (restorable by trash-list's reckoning), that the other application
stayed, and that the history holds one record for each moved item under one session.

Usage: apps_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    end_problem, fail, history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem,
    wait_for_history_records, wait_until, write_file, xdotool)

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


def click(driver, session, control, identifier):
    """Clicks the middle of a control that shows, as a person with a mouse does (the list's rows are
    painted: they offer no press action)."""
    if not driver.has(control, driver.pyatspi.STATE_SHOWING):
        raise SessionError(f"{identifier} is not showing")
    x, y, width, height = control.queryComponent().getExtents(driver.pyatspi.DESKTOP_COORDS)
    if width <= 0 or height <= 0:
        raise SessionError(f"{identifier} has no area on screen")
    xdotool(session, "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")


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

            # On a busy machine the list may still settle between reading a row's place and the click, so
            # the click is repeated (the sheet is modal: once it is open, the row cannot be clicked again).
            move = None
            for _ in range(6):
                row = wait_until(lambda: driver.showing(frame, "apps.row.Tool"), 60, what="the row apps.row.Tool")
                click(driver, session, row, "apps.row.Tool")
                try:
                    move = wait_until(control_in_active_window(driver, application, "apps.preview.moveToTrash"),
                                      10, what="an enabled apps.preview.moveToTrash in the active sheet")
                    break
                except SessionError:
                    continue
            if move is None:
                raise SessionError("no active sheet with an enabled apps.preview.moveToTrash after six clicks")
            driver.press(move, "apps.preview.moveToTrash")
            press_in_active_window(driver, application, "apps.confirmMove")

            def banner():
                label = driver.find(frame, "apps.successText")
                if label is None or not driver.has(label, pyatspi.STATE_SHOWING):
                    return None
                label.clearCache()
                return label.name if label.name.startswith("Tool moved to the Trash") else None
            wait_until(banner, 120, what="the banner 'Tool moved to the Trash — … freed.'")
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
