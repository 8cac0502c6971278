#!/usr/bin/python3
"""Drives the Projects screen of the real novra as a person with the keyboard and a screen reader would, on
a fixture home with ~/code/p1 (package.json, node_modules), ~/code/p2/target without a project marker and
~/code/p3 (Cargo.toml, target): selects the Projects row, tabs to "projects.scanButton" and presses Space;
tabs into the list, where each row is named by its kind, its project's folder and its size; marks the
first row with Space and the second with the Down arrow and Space; tabs to "projects.moveToTrash", presses
Space, tabs to "projects.confirmMove" in the confirmation and presses Space; the page must then say that 2
items moved to the Trash, with the keyboard still on it. On every page it passes through, every usable
control must have a name. Then it checks from outside that p1's and p3's artifacts are in the home's Trash,
that p2's folder stayed, and that the history holds one record for each under one session.

Usage: projects_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    count_phrase, end_problem, expect_all_named, expect_focus, expect_text, fail, history_problem, keys,
    load_pyatspi, preflight, tab_to, trash_problem, wait_for_history_records, wait_until, window_of, write_file,
    write_preferences)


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


def row_named(driver, list_control, kind, folder):
    """The row of `list_control` whose name reads the artifact `kind` of the project `folder` first."""
    for index in range(list_control.childCount):
        row = list_control.getChildAtIndex(index)
        if row is not None and (row.name or "").startswith(f"{kind}, {folder}, "):
            return row
    return None


def wait_checked(driver, row, what):
    wait_until(lambda: driver.has(row, driver.pyatspi.STATE_CHECKED), 10, what=what)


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
            expect_focus(driver, frame, "opening Projects", sidebar=True)

            wait_until(lambda: driver.showing(frame, "projects.scanButton"), 30, what="the landing")
            expect_all_named(driver, frame, "the landing")

            # The scan is started from the keyboard.
            tab_to(session, driver, frame, "projects.scanButton")
            keys(session, "space")
            rows = wait_until(lambda: driver.showing(frame, "projects.list"), 120, what="the review")
            expect_all_named(driver, frame, "the review")
            expect_focus(driver, frame, "the scan", page="projects.screen", on="projects.list")

            # Each row says which project it belongs to; Space marks the current row, Down moves on.
            code = os.path.join(session.env["HOME"], "code")
            p1, p3 = os.path.join(code, "p1"), os.path.join(code, "p3")
            first_row = wait_until(lambda: row_named(driver, rows, "node_modules", p1), 10,
                                   what="a row named node_modules of p1 with its size")
            second_row = wait_until(lambda: row_named(driver, rows, "target", p3), 10,
                                    what="a row named target of p3 with its size")
            tab_to(session, driver, frame, "projects.list")
            keys(session, "space")
            wait_checked(driver, first_row, "the first row marked")
            keys(session, "Down", "space")
            wait_checked(driver, second_row, "the second row marked")
            # Space unmarks the current row again, and Ctrl+A marks every row.
            keys(session, "space")
            wait_until(lambda: not driver.has(second_row, driver.pyatspi.STATE_CHECKED), 10,
                       what="the second row unmarked")
            keys(session, "ctrl+a")
            wait_checked(driver, second_row, "every row marked by Ctrl+A")
            wait_checked(driver, first_row, "every row marked by Ctrl+A")
            expect_focus(driver, frame, "marking the rows", page="projects.screen", on="projects.list")

            # To the move button and the confirmation, from the keyboard.
            tab_to(session, driver, frame, "projects.moveToTrash")
            keys(session, "space")
            confirm = wait_until(control_in_active_window(driver, application, "projects.confirmMove"), 30,
                                 what="projects.confirmMove in an active window")
            sheet = window_of(confirm)
            expect_all_named(driver, sheet, "the confirmation")
            expect_focus(driver, sheet, "opening the confirmation")
            tab_to(session, driver, sheet, "projects.confirmMove")
            keys(session, "space")
            records = wait_for_history_records(session, 2)
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the move", page="projects.screen")
            # The page says what the move did, on the page itself (not only to a screen reader).
            moved = wait_until(lambda: driver.showing(frame, "projects.empty.moved"), 30,
                               what="the sentence of the move under the empty page")
            expect_text(driver, moved, "the move", count_phrase(2), "moved to the Trash")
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
