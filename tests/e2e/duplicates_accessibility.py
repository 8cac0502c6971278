#!/usr/bin/python3
"""Drives the Duplicates screen of the real novra through the accessibility bus on a fixture home: selects
"nav.duplicates", presses "duplicates.scanButton", waits for "duplicates.moveToTrash" and presses it,
confirms with "duplicates.confirmMove", then checks from outside that the two younger copies of a file
kept in Documents, Downloads and Desktop are in the home's Trash (by trash-list's reckoning), that the
oldest copy and a file of other content stayed, and that the history holds one record for each moved copy
under one session.

Usage: duplicates_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clean_accessibility import history_records, trash_listed  # noqa: E402
from novra_session import (  # noqa: E402
    NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)
from sidebar_accessibility import Driver  # noqa: E402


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
        preferences = {"onboarding.completed": True, "com.novra.languageOverride": "en"}
        with open(os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "standard.json"), "w") as stream:
            json.dump(preferences, stream)

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = Driver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.duplicates")
            wait_until(lambda: driver.title(frame) == "Duplicates", 20, what="the title 'Duplicates'")

            scan = wait_until(lambda: driver.find(frame, "duplicates.scanButton"), 30,
                              what="duplicates.scanButton")
            wait_until(lambda: driver.has(scan, pyatspi.STATE_SHOWING), 30, what="duplicates.scanButton to show")
            driver.press(scan, "duplicates.scanButton")

            def move_button():
                button = driver.find(frame, "duplicates.moveToTrash")
                if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                        and driver.has(button, pyatspi.STATE_SENSITIVE):
                    return button
                return None
            move = wait_until(move_button, 120, what="an enabled duplicates.moveToTrash")
            driver.press(move, "duplicates.moveToTrash")

            def confirm_button():
                for index in range(application.childCount):
                    window = application.getChildAtIndex(index)
                    if window is None:
                        continue
                    button = driver.find(window, "duplicates.confirmMove")
                    if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                            and driver.has(window, pyatspi.STATE_ACTIVE):
                        return button
                return None
            confirm = wait_until(confirm_button, 30, what="duplicates.confirmMove in an active window")
            driver.press(confirm, "duplicates.confirmMove")

            records = wait_until(lambda: len(history_records(session)) >= 2 and history_records(session),
                                 60, what="two history records")
        except SessionError as error:
            return fail(str(error), session)

        try:
            listed = trash_listed(session)
        except SessionError as error:
            return fail(str(error), session)
        moved = set(copies[1:])
        if listed != moved:
            return fail(f"trash-list shows {sorted(listed)}, not {sorted(moved)}", session)
        for path in (copies[0], other):
            if not os.path.exists(path):
                return fail(f"{path} was removed", session)
        if {path for path, _, _ in records} != moved or len(records) != 2:
            return fail(f"the history holds {records}", session)
        if {outcome for _, outcome, _ in records} != {"trashed"}:
            return fail(f"the history's outcomes are {records}", session)
        if len({session_id for _, _, session_id in records}) != 1:
            return fail(f"the records are not of one session: {records}", session)

        first.terminate()
        try:
            status = first.wait(timeout=30)
        except Exception:
            return fail("novra did not end on SIGTERM", session)
        if status != 0:
            return fail(f"novra ended on SIGTERM with status {status}", session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
