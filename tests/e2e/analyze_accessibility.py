#!/usr/bin/python3
"""Drives the disk analyzer of the real novra through the accessibility bus on a fixture home: selects
"nav.analyze", opens the home folder's region of the storage map, selects the rows
"analyze.row.old-backup.tar" and "analyze.row.installer.iso", presses "analyze.moveSelected" and confirms
with "analyze.confirmMove", then checks from outside that both files are in the home's Trash (by
trash-list's reckoning), that the third file stayed, and that the history holds one record for each moved
file under one session.

Usage: analyze_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, SessionError, active_main_frame, control_showing, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    wait_until, write_preferences)

MOVED = ("old-backup.tar", "installer.iso")
KEPT = "notes.txt"


def write_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as stream:
        stream.write(b"x" * size)


class Driver(AccessibilityDriver):
    def showing(self, root, identifier):
        found = self.find(root, identifier)
        if found is not None and self.has(found, self.pyatspi.STATE_SHOWING):
            return found
        return None

    def select_row(self, root, identifier):
        """Adds a row of a list to its selection, as a screen reader's selection command does."""
        row = wait_until(lambda: self.showing(root, identifier), 60, what=identifier)
        table = row.parent.queryTable()
        if not table.addRowSelection(table.getRowAtIndex(row.getIndexInParent())):
            raise SessionError(f"the row {identifier} could not be selected")
        return row


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        for name, size in ((MOVED[0], 400_000), (MOVED[1], 300_000), (KEPT, 20_000)):
            write_file(os.path.join(home, name), size)
        write_preferences(session, {"onboarding.completed": True, "com.novra.languageOverride": "en"})

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = Driver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            nav = wait_until(lambda: driver.showing(frame, "nav.analyze"), 30, what="nav.analyze")
            table = nav.parent.queryTable()
            if not table.addRowSelection(table.getRowAtIndex(nav.getIndexInParent())):
                return fail("the Analyze row could not be selected", session)

            region_id = "analyze.region." + os.path.basename(os.path.normpath(home))
            region = wait_until(lambda: driver.showing(frame, region_id), 30, what=region_id)
            driver.press(region, region_id)
            for name in MOVED:
                driver.select_row(frame, "analyze.row." + name)

            move = wait_until(control_showing(driver, frame, "analyze.moveSelected", enabled=True), 30,
                              what="an enabled analyze.moveSelected")
            driver.press(move, "analyze.moveSelected")
            press_in_active_window(driver, application, "analyze.confirmMove")
            records = wait_for_history_records(session, 2)
        except SessionError as error:
            return fail(str(error), session)

        moved = [os.path.join(home, name) for name in MOVED]
        problem = trash_problem(session, moved, kept=(os.path.join(home, KEPT),)) \
            or history_problem(records, moved) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
