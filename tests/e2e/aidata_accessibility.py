#!/usr/bin/python3
"""Drives the AI Data screen of the real novra through the accessibility bus on a fixture home where a
coding tool keeps two shell snapshots (a cache), a session transcript (history) and its settings
(protected): selects the AI Data row, presses "aidata.scanButton", moves the preselected caches with
"aidata.moveToTrash" and "aidata.confirmMove", then checks from outside that the snapshots are in the
home's Trash, that the transcript and the settings stayed, and that the history holds one record for each
snapshot under one session.

Usage: aidata_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    write_file, write_preferences)


def fixture_home(home):
    tool = os.path.join(home, ".claude")
    snapshots = os.path.join(tool, "shell-snapshots")
    write_file(os.path.join(snapshots, "snapshot-1.sh"), 30_000)
    write_file(os.path.join(snapshots, "snapshot-2.sh"), 20_000)
    write_file(os.path.join(tool, "projects", "demo", "session.jsonl"), 10_000)
    write_file(os.path.join(tool, "settings.json"), 100)
    return {
        "moved": [os.path.join(snapshots, "snapshot-1.sh"), os.path.join(snapshots, "snapshot-2.sh")],
        "kept": [os.path.join(tool, "projects", "demo", "session.jsonl"), os.path.join(tool, "settings.json")],
    }


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        items = fixture_home(session.env["HOME"])
        write_preferences(session, PREFERENCES)

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.open_section(frame, "nav.aiData", "AI Data")

            driver.press_when_showing(frame, "aidata.scanButton", 30)
            driver.press_when_showing(frame, "aidata.moveToTrash", 120, enabled=True)
            press_in_active_window(driver, application, "aidata.confirmMove")
            records = wait_for_history_records(session, 2)
        except SessionError as error:
            return fail(str(error), session)

        problem = trash_problem(session, items["moved"], kept=items["kept"]) \
            or history_problem(records, items["moved"]) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
