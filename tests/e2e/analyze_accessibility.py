#!/usr/bin/python3
"""Drives the disk analyzer of the real novra as a person with a screen reader and a keyboard does, on a
fixture home, without a pointer: selects "nav.analyze", brings the keyboard to the home folder's region of
the storage map and opens it with Return; brings the keyboard to the row "analyze.row.old-backup.tar",
goes to its trash button with the arrow key and asks with Return to move it, confirms with
"analyze.confirmMove"; then marks "analyze.row.installer.iso" with Space, moves the keyboard down and
back up (the arrows move the keyboard, never the mark: the row below stays unmarked and the Move button
keeps naming the one marked item), presses "analyze.moveSelected" and confirms again. On every page it passes through, every control a person can use must have a name.
Checks from outside that both files are in the home's Trash (by trash-list's reckoning), that the third
file stayed, and that the history holds one record for each moved file, one session for each move.

Usage: analyze_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    end_problem, expect_focus, fail, history_problem, keys, load_pyatspi, preflight, press_in_active_window,
    trash_problem, unnamed_controls, wait_for_history_records, wait_until, window_of, write_file, write_preferences)


def expect_confirmation(driver, application, step):
    """Waits for the move's confirmation to be the active window and the keyboard on a named control of it."""
    confirm = wait_until(control_in_active_window(driver, application, "analyze.confirmMove"), 30,
                         what="the move's confirmation")
    expect_focus(driver, window_of(confirm), step)

MOVED = ("old-backup.tar", "installer.iso")
KEPT = "notes.txt"


def focus(driver, node, identifier):
    """Brings the keyboard to `node` through its accessibility action, as a screen reader's focus command
    does."""
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() == "setfocus":
            if not action.doAction(index):
                raise SessionError(f"{identifier} did not take the focus")
            return
    raise SessionError(f"{identifier} offers no focus action: " +
                       ", ".join(action.getName(i) for i in range(action.nActions)))


def wait_focused(driver, node, identifier):
    """Waits until `node` says it has the keyboard focus."""
    wait_until(lambda: driver.has(node, driver.pyatspi.STATE_FOCUSED), 20,
               what=f"the keyboard focus on {identifier}")


def keyboard_in(driver, node):
    """Whether `node` or one of its first children has the keyboard focus."""
    if driver.has(node, driver.pyatspi.STATE_FOCUSED):
        return True
    return any(driver.has(node.getChildAtIndex(index), driver.pyatspi.STATE_FOCUSED)
               for index in range(min(node.childCount, 50)))


def all_named(driver, root, page):
    """Raises when a control on `page` that a person can use has no name."""
    unnamed = unnamed_controls(driver, root)
    if unnamed:
        raise SessionError(f"unnamed controls on the {page}: " + ", ".join(unnamed))


def marked_move_name(driver, frame):
    """The Move button's name while it is enabled; None otherwise."""
    button = driver.showing(frame, "analyze.moveSelected")
    if button is None or not driver.has(button, driver.pyatspi.STATE_ENABLED):
        return None
    return button.name


def focused_row_other_than(driver, frame, identifier):
    """The row of the folder list that has the keyboard focus when it is not `identifier`; else None."""
    rows = driver.showing(frame, "analyze.listView")
    if rows is None:
        return None
    for index in range(rows.childCount):
        row = rows.getChildAtIndex(index)
        if driver.has(row, driver.pyatspi.STATE_FOCUSED):
            return row if row.description.split("\n")[0] != identifier else None
    return None


def check_marked_set(driver, frame, marked, other, move_name):
    """Raises unless `marked` alone of the two rows is marked and the Move button still reads `move_name`
    (one item: the marked one)."""
    if not driver.has(marked, driver.pyatspi.STATE_SELECTED):
        raise SessionError(f"{marked.description} lost its mark when the keyboard moved")
    if driver.has(other, driver.pyatspi.STATE_SELECTED):
        raise SessionError(f"{other.description} was marked by an arrow key")
    name = marked_move_name(driver, frame)
    if name != move_name or "1 item" not in (name or ""):
        raise SessionError(f"the Move button reads {name!r}, not {move_name!r} for the one marked item")


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list", "xdotool"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        for name, size in ((MOVED[0], 400_000), (MOVED[1], 300_000), (KEPT, 20_000)):
            write_file(os.path.join(home, name), size)
        write_preferences(session, PREFERENCES)

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.analyze")
            expect_focus(driver, frame, "opening Analyze", sidebar=True)

            # The overview: the keyboard on the home folder's region, Return opens it.
            region_id = "analyze.region." + os.path.basename(os.path.normpath(home))
            region = wait_until(lambda: driver.showing(frame, region_id), 30, what=region_id)
            all_named(driver, frame, "overview")
            focus(driver, region, region_id)
            wait_focused(driver, region, region_id)
            keys(session, "Return")

            # The home folder: the keyboard on a row, over to its trash button, Return asks to move it.
            row_id = "analyze.row." + MOVED[0]
            row = wait_until(lambda: driver.showing(frame, row_id), 60, what=f"the row {row_id}")
            wait_until(lambda: driver.showing(frame, "analyze.row." + MOVED[1]), 60, what="every row")
            all_named(driver, frame, "folder list")
            expect_focus(driver, frame, "opening the home folder", page="page.analyze")
            focus(driver, row, row_id)
            wait_focused(driver, row, row_id)
            keys(session, "Right")
            trash_id = row_id + ".trash"
            wait_focused(driver, wait_until(lambda: driver.showing(row, trash_id), 10, what=trash_id), trash_id)
            expect_focus(driver, frame, "moving to the row's trash button", page="page.analyze")
            keys(session, "Return")
            expect_confirmation(driver, application, "asking to move the row")
            press_in_active_window(driver, application, "analyze.confirmMove")
            first_records = wait_for_history_records(session, 1)
            # The keyboard is back in the list, not somewhere else in the window.
            rows = wait_until(lambda: driver.showing(frame, "analyze.listView"), 10, what="the list")
            wait_until(lambda: keyboard_in(driver, rows), 20, what="the keyboard back in the list")
            expect_focus(driver, frame, "the first move", page="page.analyze", on="analyze.listView")

            # The second file: marked with Space, moved with the toolbar's button.
            other_id = "analyze.row." + MOVED[1]
            other = wait_until(lambda: driver.showing(frame, other_id), 30, what=f"the row {other_id}")
            focus(driver, other, other_id)
            wait_focused(driver, other, other_id)
            keys(session, "space")
            wait_until(lambda: driver.has(other, pyatspi.STATE_SELECTED), 20, what=f"{other_id} marked")
            move_name = wait_until(lambda: marked_move_name(driver, frame), 20, what="the Move button enabled")
            # The arrow moves the keyboard, not the mark: the next row is focused and not marked, the marked
            # row stays marked, and the Move button still names one item.
            keys(session, "Down")
            below = wait_until(lambda: focused_row_other_than(driver, frame, other_id), 20,
                               what="the keyboard on the next row")
            check_marked_set(driver, frame, other, below, move_name)
            # Back on the marked row, the button still moves exactly it.
            keys(session, "Up")
            wait_focused(driver, other, other_id)
            check_marked_set(driver, frame, other, below, move_name)
            expect_focus(driver, frame, "marking a row", page="page.analyze", on="analyze.listView")
            driver.press_when_showing(frame, "analyze.moveSelected", 30, enabled=True)
            expect_confirmation(driver, application, "asking to move the marked row")
            press_in_active_window(driver, application, "analyze.confirmMove")
            records = wait_for_history_records(session, 2)
            all_named(driver, frame, "folder list after the moves")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the second move", page="page.analyze")
        except SessionError as error:
            return fail(str(error), session)

        moved = [os.path.join(home, name) for name in MOVED]
        # One run each: the row's own trash button, then the marked row.
        second = [record for record in records if record not in first_records]
        problem = trash_problem(session, moved, kept=(os.path.join(home, KEPT),)) \
            or history_problem(first_records, moved[:1]) or history_problem(second, moved[1:]) \
            or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
