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
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    wait_until, write_file, write_preferences)

MOVED = ("old-backup.tar", "installer.iso")
KEPT = "notes.txt"


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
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

            region_id = "analyze.region." + os.path.basename(os.path.normpath(home))
            region = wait_until(lambda: driver.showing(frame, region_id), 30, what=region_id)
            driver.press(region, region_id)
            for name in MOVED:
                driver.select_row(frame, "analyze.row." + name, timeout=60)
            driver.press_when_showing(frame, "analyze.moveSelected", 30, enabled=True)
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
