#!/usr/bin/python3
"""Drives the Duplicates screen of the real novra through the accessibility bus on a fixture home: selects
"nav.duplicates", presses "duplicates.scanButton", waits for "duplicates.moveToTrash" and presses it,
confirms with "duplicates.confirmMove", then checks from outside that the two younger copies of a file
kept in Documents, Downloads and Desktop are in the home's Trash (by trash-list's reckoning), that the
oldest copy and a file of other content stayed, and that the history holds one record for each moved copy
under one session.

Usage: duplicates_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    write_preferences)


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

            driver.press_when_showing(frame, "duplicates.scanButton", 60)
            driver.press_when_showing(frame, "duplicates.moveToTrash", 120, enabled=True)
            press_in_active_window(driver, application, "duplicates.confirmMove")
            records = wait_for_history_records(session, 2)
        except SessionError as error:
            return fail(str(error), session)

        moved = copies[1:]
        problem = trash_problem(session, moved, kept=(copies[0], other)) or history_problem(records, moved) \
            or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
