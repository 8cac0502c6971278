#!/usr/bin/python3
"""Drives the settings window of the real novra: opens it from the main window's menu, checks its six
tabs in order through the accessibility bus, then shrinks it to 600 x 400 with xdotool and reads its size
back with xwininfo: the window keeps at least 680 x 520.

Usage: settings_window.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, fail, load_pyatspi, preflight,
    wait_until, xdotool)
TABS = ["General", "Permissions", "Exceptions", "Language", "Activity", "About"]


def settings_frame(driver, application):
    for index in range(application.childCount):
        child = application.getChildAtIndex(index)
        if child is not None and child.description == "settings":
            return child
    return None


def find_by_name(driver, node, role, name):
    if node is None:
        return None
    if node.getRole() == role and node.name == name:
        return node
    for index in range(node.childCount):
        found = find_by_name(driver, node.getChildAtIndex(index), role, name)
        if found is not None:
            return found
    return None


def open_settings(driver, frame):
    """Chooses "Settings…" in the main window's menu, as a screen reader does."""
    item = find_by_name(driver, frame, driver.pyatspi.ROLE_MENU_ITEM, "Settings…")
    if item is None:
        raise SessionError("the main window's menu has no Settings… item")
    action = item.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() in driver.PRESS_ACTIONS:
            action.doAction(index)
            return
    raise SessionError("Settings… offers no action")


def tab_names(driver, frame):
    """The names of the page tabs, in order, of the first page-tab list in the window."""
    pyatspi = driver.pyatspi

    def walk(node):
        if node is None:
            return None
        if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST:
            return node
        for index in range(node.childCount):
            found = walk(node.getChildAtIndex(index))
            if found is not None:
                return found
        return None

    tabs = walk(frame)
    if tabs is None:
        return []
    children = [tabs.getChildAtIndex(index) for index in range(tabs.childCount)]
    return [child.name for child in children if child.getRole() == pyatspi.ROLE_PAGE_TAB]


def window_size(session, window):
    run = subprocess.run(["xwininfo", "-id", window], capture_output=True, env=session.env, timeout=30)
    if run.returncode != 0:
        raise SessionError("xwininfo failed: " + run.stderr.decode(errors="replace"))
    text = run.stdout.decode()
    width = re.search(r"Width: (\d+)", text)
    height = re.search(r"Height: (\d+)", text)
    if not width or not height:
        raise SessionError("xwininfo printed no size: " + text)
    return int(width.group(1)), int(height.group(1))


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "xdotool", "xwininfo"))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        novra_process = session.start_novra("UITestMode")
        try:
            application, main_frame = active_main_frame(driver, pyatspi)
            open_settings(driver, main_frame)
            frame = wait_until(lambda: settings_frame(driver, application), 30, what="the settings window")
            names = wait_until(lambda: tab_names(driver, frame), 30, what="the settings tabs")
            if names != TABS:
                return fail(f"the tabs are {names}, not {TABS}", session)
            if driver.find(frame, "general.frequency") is None:
                return fail("the General tab shows no automatic-cleanup picker", session)

            window = wait_until(lambda: xdotool(session, "search", "--name", "^Settings$").split(), 30,
                                what="the settings window on the display")[0]
            xdotool(session, "windowsize", window, "600", "400")
            wait_until(lambda: window_size(session, window) != (600, 400), 5, what="the window to answer")
            width, height = wait_until(lambda: window_size(session, window), 5, what="its size")
            if width < 680 or height < 520:
                return fail(f"the settings window shrank to {width} x {height}", session)
            if novra_process.poll() is not None:
                return fail("novra ended", session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
