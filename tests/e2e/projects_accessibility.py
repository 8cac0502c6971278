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
    NovraSession, SessionError, active_main_frame, control_showing, end_problem, fail, history_problem,
    load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records, wait_until,
    write_preferences)
from sidebar_accessibility import Driver  # noqa: E402


def write_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as stream:
        stream.write(b"x" * size)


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
        write_preferences(session, {"onboarding.completed": True, "com.novra.languageOverride": "en"})

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = Driver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.projects")
            wait_until(lambda: driver.title(frame) == "Projects", 20, what="the title 'Projects'")

            def showing(identifier, enabled=False):
                return control_showing(driver, frame, identifier, enabled)

            scan = wait_until(showing("projects.scanButton"), 30, what="projects.scanButton")
            driver.press(scan, "projects.scanButton")
            select_all = wait_until(showing("projects.selectAll"), 120, what="the review's Select All")
            driver.press(select_all, "projects.selectAll")
            move = wait_until(showing("projects.moveToTrash", enabled=True), 30,
                              what="an enabled projects.moveToTrash")
            driver.press(move, "projects.moveToTrash")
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
