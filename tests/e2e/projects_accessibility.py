#!/usr/bin/python3
"""Drives the Projects screen of the real novra through the accessibility bus on a fixture home with
~/code/p1 (package.json, node_modules), ~/code/p2/target without a project marker and ~/code/p3
(Cargo.toml, target): selects the Projects row, presses "projects.scanButton", marks every artifact,
presses "projects.moveToTrash" and confirms with "projects.confirmMove", then checks from outside that
p1's and p3's artifacts are in the home's Trash, that p2's folder stayed, and that the history holds one
record for each under one session.

Usage: projects_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    write_file, write_preferences)


def fixture_home(home):
    code = os.path.join(home, "code")
    write_file(os.path.join(code, "p1", "package.json"), 2)
    write_file(os.path.join(code, "p1", "node_modules", "left-pad", "index.js"), 200_000)
    write_file(os.path.join(code, "p2", "target", "debug", "app"), 50_000)
    write_file(os.path.join(code, "p3", "Cargo.toml"), 10)
    write_file(os.path.join(code, "p3", "target", "debug", "app"), 100_000)
    return {
        "moved": [os.path.join(code, "p1", "node_modules"), os.path.join(code, "p3", "target")],
        "kept": os.path.join(code, "p2", "target"),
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
            driver.open_section(frame, "nav.projects", "Projects")

            driver.press_when_showing(frame, "projects.scanButton", 30)
            driver.press_when_showing(frame, "projects.selectAll", 120)
            driver.press_when_showing(frame, "projects.moveToTrash", 30, enabled=True)
            press_in_active_window(driver, application, "projects.confirmMove")
            records = wait_for_history_records(session, 2)
        except SessionError as error:
            return fail(str(error), session)

        problem = trash_problem(session, items["moved"], kept=(items["kept"],)) \
            or history_problem(records, items["moved"]) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
