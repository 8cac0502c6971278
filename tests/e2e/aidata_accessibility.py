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
    NovraSession, SessionError, active_main_frame, control_showing, end_problem, fail, history_problem,
    load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records, wait_until,
    write_preferences)
from sidebar_accessibility import Driver  # noqa: E402


def write_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as stream:
        stream.write(b"x" * size)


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
        write_preferences(session, {"onboarding.completed": True, "com.novra.languageOverride": "en"})

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = Driver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.aiData")
            wait_until(lambda: driver.title(frame) == "AI Data", 20, what="the title 'AI Data'")

            def showing(identifier, enabled=False):
                return control_showing(driver, frame, identifier, enabled)

            scan = wait_until(showing("aidata.scanButton"), 30, what="aidata.scanButton")
            driver.press(scan, "aidata.scanButton")
            move = wait_until(showing("aidata.moveToTrash", enabled=True), 120,
                              what="an enabled aidata.moveToTrash")
            driver.press(move, "aidata.moveToTrash")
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
