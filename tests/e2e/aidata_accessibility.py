#!/usr/bin/python3
"""Drives the AI Data screen of the real novra as a person with the keyboard and a screen reader would, on a
fixture home where a coding tool keeps two shell snapshots (a cache), a session transcript (history) and its
settings (protected): selects the AI Data row, tabs to "aidata.scanButton" and presses Space; tabs to the
preselected snapshots' checkbox and unmarks it with Space, marks every entry with Ctrl+A, tabs on to the
transcripts' checkbox and unmarks it with Space; tabs to "aidata.moveToTrash", presses Space, tabs to
"aidata.confirmMove" in the confirmation and presses Space; the page the rescan opens must say that 1 item
moved to the Trash, and the keyboard must stay on the page. On every page it passes through, every usable
control must have a name. Then it checks from outside that the snapshots are in the home's Trash, that the
transcript and the settings stayed, and that the history holds one record for each snapshot under one
session.

Usage: aidata_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    count_phrase, end_problem, expect_all_named, expect_focus, expect_text, fail, history_problem, keys,
    load_pyatspi, preflight, tab_to, trash_problem, wait_for_history_records, wait_until, window_of, write_file,
    write_preferences)

SNAPSHOTS = "aidata.checkbox.claude-code.shell-snapshots"
TRANSCRIPTS = "aidata.checkbox.claude-code.transcripts"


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


def wait_checked(driver, box, checked, what):
    wait_until(lambda: driver.has(box, driver.pyatspi.STATE_CHECKED) == checked, 10, what=what)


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
            expect_focus(driver, frame, "opening AI Data", sidebar=True)

            wait_until(lambda: driver.showing(frame, "aidata.scanButton"), 30, what="the introduction")
            expect_all_named(driver, frame, "the introduction")

            # The scan is started from the keyboard.
            tab_to(session, driver, frame, "aidata.scanButton")
            keys(session, "space")
            snapshots = wait_until(lambda: driver.showing(frame, SNAPSHOTS), 120, what="the review")
            transcripts = wait_until(lambda: driver.showing(frame, TRANSCRIPTS), 10, what=TRANSCRIPTS)
            expect_all_named(driver, frame, "the review")
            wait_checked(driver, snapshots, True, "the snapshots preselected")
            expect_focus(driver, frame, "the scan", page="aidata.screen")

            # Space unmarks the snapshots, Ctrl+A marks everything, Space on the transcripts unmarks them.
            tab_to(session, driver, frame, SNAPSHOTS)
            keys(session, "space")
            wait_checked(driver, snapshots, False, "the snapshots unmarked")
            keys(session, "ctrl+a")
            wait_checked(driver, snapshots, True, "the snapshots marked by Ctrl+A")
            wait_checked(driver, transcripts, True, "the transcripts marked by Ctrl+A")
            tab_to(session, driver, frame, TRANSCRIPTS, presses=1)
            keys(session, "space")
            wait_checked(driver, transcripts, False, "the transcripts unmarked")
            expect_focus(driver, frame, "marking the rows", page="aidata.screen")

            # To the move button and the confirmation, from the keyboard.
            tab_to(session, driver, frame, "aidata.moveToTrash")
            keys(session, "space")
            confirm = wait_until(control_in_active_window(driver, application, "aidata.confirmMove"), 30,
                                 what="aidata.confirmMove in an active window")
            sheet = window_of(confirm)
            expect_all_named(driver, sheet, "the confirmation")
            expect_focus(driver, sheet, "opening the confirmation")
            tab_to(session, driver, sheet, "aidata.confirmMove")
            keys(session, "space")
            records = wait_for_history_records(session, 2)
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the move", page="aidata.screen")
            # The page the rescan opens says what the move did, counted in entries (the snapshots' two files
            # are one entry), on the page itself (not only to a screen reader).
            moved = wait_until(lambda: driver.showing(frame, "aidata.moved"), 60,
                               what="the sentence of the move in the bar")
            expect_text(driver, moved, "the move", count_phrase(1), "moved to the Trash")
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
