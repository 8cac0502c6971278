#!/usr/bin/python3
"""Drives the Duplicates screen of the real novra on a fixture home with the accessibility bus and the
keyboard only, as a person with a screen reader does: selects "nav.duplicates", presses
"duplicates.scanButton", puts the keyboard focus on the group list, opens the group's "Keep" choices with
Return and picks "Shortest path" with Down and Return, reads the group's heading and rows as a screen
reader does (counts, strategy, the kept copy selected, "Keep this copy" offered), presses
"duplicates.moveToTrash", confirms with "duplicates.confirmMove" and reads that two items moved to the
Trash. On each page every usable control
must have a name. Then checks from outside that the two copies in Documents and Downloads of a file also
kept in Desktop are in the home's Trash (by trash-list's reckoning), that the Desktop copy and a file of
other content stayed, and that the history holds one record for each moved copy under one session.

Usage: duplicates_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    count_phrase, end_problem, expect_all_named, expect_focus, expect_text, fail, history_problem, keys, load_pyatspi, preflight,
    press_in_active_window, trash_problem, wait_for_history_records, wait_until, window_of, write_preferences)


def rows(driver, frame):
    """The elements of the group list's rows, top to bottom."""
    group_list = driver.find(frame, "duplicates.groups")
    if group_list is None:
        raise SessionError("no group list")
    return [group_list.getChildAtIndex(index) for index in range(group_list.childCount)]


def choose_shortest_path_by_keyboard(session, driver, frame):
    """Focuses the list through the bus, then with keys alone opens the first group's Keep choices (on
    Oldest) and picks the next one, Shortest path. Returns the heading's spoken name."""
    group_list = wait_until(lambda: driver.showing(frame, "duplicates.groups"), 30, what="the group list")
    if not group_list.queryComponent().grabFocus():
        raise SessionError("the group list did not take the keyboard focus")
    def list_focused():
        group_list.clearCache()
        return driver.has(group_list, driver.pyatspi.STATE_FOCUSED)
    wait_until(list_focused, 20, what="the keyboard focus on the group list")
    keys(session, "Home", "Return")
    time.sleep(0.5)
    keys(session, "Down", "Return")

    def heading():
        first = rows(driver, frame)[0]
        first.clearCache()
        return first.name if first.name.endswith("Keep: Shortest path") else None
    return wait_until(heading, 20, what="the group to keep its copy with the shortest path")


def row_problem(driver, frame, kept):
    """What a screen reader would miss on the rows: the kept copy selected and named first, the others
    offering "Keep this copy", every row with its date."""
    heading, *files = rows(driver, frame)
    if "3 copies" not in heading.name.replace("\u2068", "").replace("\u2069", ""):
        return f"the heading does not give the counts: {heading.name!r}"
    if not driver.has(heading, driver.pyatspi.STATE_CHECKED):
        return "the heading does not say the group takes part"
    if not files[0].name.startswith("This copy stays, " + kept):
        return f"the first row is not the kept copy: {files[0].name!r}"
    if not driver.has(files[0], driver.pyatspi.STATE_SELECTED):
        return "the kept copy is not selected"
    for row in files:
        names = [row.queryAction().getName(index) for index in range(row.queryAction().nActions)]
        if "Keep this copy" not in names:
            return f"{row.name!r} offers no \"Keep this copy\" ({names})"
        if str(time.localtime().tm_year) not in row.name:
            return f"{row.name!r} gives no date"
    return None


def fixture_home(home):
    """One content in Documents, then Downloads, then Desktop (oldest first), and a file of its own."""
    copies = []
    for folder in ("Documents", "Downloads", "Desktop"):
        path = os.path.join(home, folder, "minutes.txt")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as stream:
            stream.write(b"minutes of the meeting\n" * 400)
        copies.append(path)
        time.sleep(0.05)
    other = os.path.join(home, "Documents", "agenda.txt")
    with open(other, "wb") as stream:
        stream.write(b"agenda\n" * 1315)
    return copies, other


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        copies, other = fixture_home(home)
        write_preferences(session, PREFERENCES)

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.open_section(frame, "nav.duplicates", "Duplicates")
            expect_focus(driver, frame, "opening Duplicates", sidebar=True)

            expect_all_named(driver, frame, "idle page")
            driver.press_when_showing(frame, "duplicates.scanButton", 60)
            wait_until(lambda: driver.showing(frame, "duplicates.moveToTrash"), 120, what="the review")
            expect_all_named(driver, frame, "review")
            expect_focus(driver, frame, "the scan", page="page.duplicates", on="duplicates.groups")

            choose_shortest_path_by_keyboard(session, driver, frame)
            expect_focus(driver, frame, "choosing the copy to keep", page="page.duplicates", on="duplicates.groups")
            problem = row_problem(driver, frame, kept=copies[2])
            if problem:
                raise SessionError(problem)

            driver.press_when_showing(frame, "duplicates.moveToTrash", 30, enabled=True)
            confirm = wait_until(control_in_active_window(driver, application, "duplicates.confirmMove"), 30,
                                 what="the confirmation")
            expect_all_named(driver, confirm.parent, "confirmation")
            expect_focus(driver, window_of(confirm), "opening the confirmation")
            press_in_active_window(driver, application, "duplicates.confirmMove")
            records = wait_for_history_records(session, 2)
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the move", page="page.duplicates")
            expect_text(driver, frame, "the move", count_phrase(2), "moved to the Trash")

            # A folder chosen in the panel (Return takes the home it opens on) is scanned; the keyboard
            # stays on the screen, never in the sidebar.
            driver.press_when_showing(frame, "duplicates.chooseFolder", 30, enabled=True)
            wait_until(control_in_active_window(driver, application, "access.folderPicker"), 30,
                       what="the folder panel")
            keys(session, "Return")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            wait_until(lambda: driver.showing(frame, "duplicates.noDuplicates"), 120,
                       what="the home's scan to find no more copies")
            expect_focus(driver, frame, "the folder panel", page="page.duplicates")
        except SessionError as error:
            return fail(str(error), session)

        moved = copies[:2]
        problem = trash_problem(session, moved, kept=(copies[2], other)) or history_problem(records, moved) \
            or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
