#!/usr/bin/python3
"""Walks every screen of the real novra as a screen reader user arriving on it would: each section of the
main window (on a small fixture home), then each tab of the settings window, and fails when a control a
person can use (a button, a box, a field, a list item, a tab, a list that takes focus) shows without a
name a screen reader could say, when two such controls of one page share a name, or when a choice box
is read by the entry it shows instead of by its own name.

Usage: every_screen_named.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, children_of, end_problem, fail,
    find_where, load_pyatspi, preflight, shared_names, unnamed_controls, wait_until, walk_elements, write_file)
from settings_window import open_settings, settings_frame  # noqa: E402

SECTIONS = ("nav.applications", "nav.analyze", "nav.monitor", "nav.projects", "nav.duplicates", "nav.photos",
            "nav.aiData", "nav.clean")


def page_tab_list(driver, node):
    return find_where(node, lambda element: element.getRole() == driver.pyatspi.ROLE_PAGE_TAB_LIST)


def settled(find, driver, root):
    """What `find(driver, root)` answers once the screen has settled: a screen builds some controls a
    moment after it shows, so the walk is repeated until two walks agree."""
    previous = None
    for _ in range(10):
        found = find(driver, root)
        if found == previous:
            return found
        previous = found
        time.sleep(0.5)
    return previous


def boxes_read_by_their_entry(driver, root, limit=2000):
    """The choice boxes below `root` that show and are read by one of their own entries (what they show)
    instead of by what they choose, and those whose entries cannot be read at all: a list of strings."""
    pyatspi = driver.pyatspi
    found = []

    def visit(node):
        if pyatspi.STATE_SHOWING not in node.getState().getStates():
            return False
        if node.getRole() != pyatspi.ROLE_COMBO_BOX:
            return True
        entries = set()
        for entry_list in children_of(node):
            for entry in children_of(entry_list)[:50] if entry_list is not None else []:
                if entry is not None and entry.name:
                    entries.add(entry.name.strip())
        name = (node.name or "").strip()
        where = (node.description or "").split("\n")[0] or "a box"
        if not entries:
            found.append(f"{where}: its entries cannot be reached")
        elif name in entries:
            found.append(f"{where}: read by its entry {name!r}")
        return False
    walk_elements(root, visit, limit)
    return found


def main():
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        home = session.env["HOME"]
        write_file(os.path.join(home, ".cache", "some-tool", "cache.bin"), 100_000)
        write_file(os.path.join(home, "code", "p1", "package.json"), 2)
        write_file(os.path.join(home, "code", "p1", "node_modules", "left-pad", "index.js"), 50_000)
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        novra_process = session.start_novra("UITestMode")
        problems = []
        try:
            application, frame = active_main_frame(driver, pyatspi)
            for identifier in SECTIONS:
                before = driver.title(frame)
                driver.select_row(frame, identifier)
                wait_until(lambda: driver.title(frame) != before, 20, what=f"the window's title after {identifier}")
                unnamed = settled(unnamed_controls, driver, frame)
                if unnamed:
                    problems.append(f"{driver.title(frame)}: {unnamed}")
                shared = settled(shared_names, driver, frame)
                if shared:
                    problems.append(f"{driver.title(frame)}: names shared by several controls: {shared}")
                boxes = boxes_read_by_their_entry(driver, frame)
                if boxes:
                    problems.append(f"{driver.title(frame)}: {boxes}")

            open_settings(driver, frame)
            settings = wait_until(lambda: settings_frame(driver, application), 30, what="the settings window")
            tabs = wait_until(lambda: page_tab_list(driver, settings), 30, what="the settings tabs")
            for index in range(tabs.childCount):
                tab = tabs.getChildAtIndex(index)
                if tab is None or tab.getRole() != pyatspi.ROLE_PAGE_TAB:
                    continue
                action = tab.queryAction()
                if action.nActions == 0:
                    raise SessionError(f"the tab {tab.name} offers no action to show it")
                action.doAction(0)
                time.sleep(0.5)
                unnamed = settled(unnamed_controls, driver, settings)
                if unnamed:
                    problems.append(f"Settings › {tab.name or index}: {unnamed}")
                shared = settled(shared_names, driver, settings)
                if shared:
                    problems.append(f"Settings › {tab.name or index}: names shared by several controls: {shared}")
                boxes = boxes_read_by_their_entry(driver, settings)
                if boxes:
                    problems.append(f"Settings › {tab.name or index}: {boxes}")
        except SessionError as error:
            return fail(str(error), session)

        if problems:
            return fail("controls without a name or with a shared one:\n  " + "\n  ".join(problems), session)
        problem = end_problem(novra_process)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
