#!/usr/bin/python3
"""Drives the settings window of the real novra: opens it from the main window's menu, checks its six
tabs in order through the accessibility bus, then shrinks it to 600 x 400 with xdotool and reads its size
back with xwininfo: the window keeps at least 680 x 520. Then, with the keys and the tabs' own actions
only (no pointer), removes an exception with Delete, chooses Deutsch in the Language list, and closes the
window with Escape; every usable control of each tab it passes through has a name.

Usage: settings_window.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, children_of, element_gone,
    expect_focus, fail, find_where, keys, load_pyatspi, preflight, unnamed_controls, wait_until, write_preferences,
    xdotool)

TABS = ["General", "Permissions", "Exceptions", "Language", "Activity", "About"]
GERMAN_TABS = ["Allgemein", "Berechtigungen", "Ausnahmen", "Sprache", "Aktivität", "Über"]
EXCEPTIONS_KEY = "com.novra.userProtectedPaths"


def settings_frame(driver, application):
    for index in range(application.childCount):
        child = application.getChildAtIndex(index)
        if child is not None and child.description == "settings":
            return child
    return None


def find_by_name(driver, node, role, name):
    return find_where(node, lambda element: element.getRole() == role and element.name == name)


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

    tabs = find_where(frame, lambda element: element.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
    if tabs is None:
        return []
    children = [child for child in children_of(tabs) if child is not None]
    return [child.name for child in children if child.getRole() == pyatspi.ROLE_PAGE_TAB]


def page_tab(driver, frame, name):
    """The page tab called `name` in the window `frame`."""
    tab = find_by_name(driver, frame, driver.pyatspi.ROLE_PAGE_TAB, name)
    if tab is None:
        raise SessionError(f"the settings window has no {name} tab")
    return tab


def open_tab(driver, frame, name, page):
    """Shows the tab `name` through its own action, as a screen reader does, waits for its page `page`,
    and checks that every usable control it shows has a name."""
    driver.press(page_tab(driver, frame, name), name)
    wait_until(lambda: driver.showing(frame, page), 10, what=f"the {name} tab to show")
    expect_focus(driver, frame, f"opening the {name} tab")
    unnamed = unnamed_controls(driver, frame)
    if unnamed:
        raise SessionError(f"the {name} tab shows controls without a name: {unnamed}")


def focused_control(driver, root):
    """The innermost showing element below `root` with the keyboard focus, rows left aside: a page whose
    focus goes on to its list reads as focused too, and the list is what has it. None when none has it;
    an element that goes away while it is read is passed over."""
    for child in children_of(root):
        try:
            if child is None or not driver.has(child, driver.pyatspi.STATE_SHOWING):
                continue
        except Exception as error:
            if element_gone(error):
                continue
            raise
        inner = focused_control(driver, child)
        if inner is not None:
            return inner
    try:
        if driver.has(root, driver.pyatspi.STATE_FOCUSED) and root.getRoleName() not in ("list item", "table cell"):
            return root
    except Exception as error:
        if not element_gone(error):
            raise
    return None


def has_focus(driver, frame, identifier):
    found = focused_control(driver, frame)
    return found if found is not None and found.description.split("\n")[0] == identifier else None


def tab_to(session, driver, frame, identifier, most=6):
    """Presses Tab until the control `identifier` has the keyboard focus (it may have it already); returns it."""
    for _ in range(most):
        found = has_focus(driver, frame, identifier)
        if found is not None:
            return found
        keys(session, "Tab")
    return wait_until(lambda: has_focus(driver, frame, identifier), 5, what=f"the keyboard focus on {identifier}")


def focused_row(driver, table):
    """The name of the row of `table` that has the keyboard focus; None when none has it."""
    for index in range(table.childCount):
        row = table.getChildAtIndex(index)
        if row is not None and driver.has(row, driver.pyatspi.STATE_FOCUSED):
            return row.name
    return None


def stored_preferences(session):
    path = os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "standard.json")
    try:
        with open(path) as stream:
            return json.load(stream)
    except (OSError, ValueError):
        return {}


def drive_with_keys(session, driver, application, frame, protected):
    """Removes an exception, chooses Deutsch and closes the window with the keys alone."""
    unnamed = unnamed_controls(driver, frame)
    if unnamed:
        raise SessionError(f"the General tab shows controls without a name: {unnamed}")
    # Exceptions: Tab from the tab bar into the list, the first row, Delete.
    open_tab(driver, frame, "Exceptions", "settings.exceptions")
    tab_to(session, driver, frame, "exceptions.list")
    keys(session, "Down", "Delete")
    left = wait_until(lambda: (lambda paths: paths if paths is not None and len(paths) == 1 else None)(
        stored_preferences(session).get(EXCEPTIONS_KEY)), 10, what="one exception to be left")
    expect_focus(driver, frame, "removing an exception", page="settings.exceptions")
    if left[0] not in protected:
        raise SessionError(f"the exceptions left are {left}")

    # Language: Tab into the list, the arrows to Deutsch (choosing nothing on the way), Return.
    open_tab(driver, frame, "Language", "settings.language")
    table = tab_to(session, driver, frame, "language.list")
    for _ in range(20):
        if focused_row(driver, table) == "Deutsch":
            break
        keys(session, "Down")
    if focused_row(driver, table) != "Deutsch":
        raise SessionError("the arrows did not reach Deutsch")
    if stored_preferences(session).get("com.novra.languageOverride") != "en":
        raise SessionError("the arrows chose a language")
    keys(session, "Return")
    wait_until(lambda: stored_preferences(session).get("com.novra.languageOverride") == "de", 10,
               what="Deutsch to be stored")
    names = wait_until(lambda: (lambda found: found if found == GERMAN_TABS else None)(tab_names(driver, frame)),
                       20, what="the German tabs")
    # The keys go on in the rebuilt list.
    wait_until(lambda: has_focus(driver, frame, "language.list"), 10, what="the focus in the rebuilt list")
    expect_focus(driver, frame, "choosing Deutsch", page="settings.language")
    unnamed = unnamed_controls(driver, frame)
    if unnamed:
        raise SessionError(f"the Sprache tab shows controls without a name: {unnamed}")
    for name, page in zip(names[4:], ("settings.activity", "settings.about")):
        open_tab(driver, frame, name, page)

    keys(session, "Escape")
    wait_until(lambda: settings_frame(driver, application) is None, 10, what="Escape to close the window")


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
        protected = [os.path.join(session.folder, "home", name) for name in ("Projects/archive", "notes.txt")]
        write_preferences(session, dict(PREFERENCES, **{EXCEPTIONS_KEY: protected}))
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
            expect_focus(driver, frame, "opening Settings")
            drive_with_keys(session, driver, application, frame, protected)
            wait_until(lambda: driver.has(main_frame, pyatspi.STATE_ACTIVE), 30,
                       what="the main window to be active")
            expect_focus(driver, main_frame, "closing Settings", sidebar=True)
            if novra_process.poll() is not None:
                return fail("novra ended", session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
