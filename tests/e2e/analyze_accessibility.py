#!/usr/bin/python3
"""Drives the disk analyzer of the real novra through the accessibility bus on a fixture home: selects
"nav.analyze", opens the home folder's region of the storage map, selects the rows
"analyze.row.old-backup.tar" and "analyze.row.installer.iso", presses "analyze.moveSelected" and confirms
with "analyze.confirmMove", then checks from outside that both files are in the home's Trash (by
trash-list's reckoning), that the third file stayed, and that the history holds one record for each moved
file under one session.

Usage: analyze_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import json
import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)

MOVED = ("old-backup.tar", "installer.iso")
KEPT = "notes.txt"


def write_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as stream:
        stream.write(b"x" * size)


def trash_listed(session):
    run = subprocess.run(["trash-list"], capture_output=True, env=dict(session.env), timeout=30)
    if run.returncode != 0:
        raise SessionError("trash-list failed: " + run.stderr.decode(errors="replace"))
    # "YYYY-MM-DD hh:mm:ss <original path>"
    return {line[20:] for line in run.stdout.decode().splitlines() if len(line) > 20}


def history_records(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "novra", "history.sqlite3")
    if not os.path.exists(path):
        return []
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT path, outcome, sessionID FROM activity_record").fetchall()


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
            nav = wait_until(lambda: driver.showing(frame, "nav.analyze"), 30, what="nav.analyze")
            table = nav.parent.queryTable()
            if not table.addRowSelection(table.getRowAtIndex(nav.getIndexInParent())):
                return fail("the Analyze row could not be selected", session)

            region_id = "analyze.region." + os.path.basename(os.path.normpath(home))
            region = wait_until(lambda: driver.showing(frame, region_id), 30, what=region_id)
            driver.press(region, region_id)
            for name in MOVED:
                driver.select_row(frame, "analyze.row." + name)

            def move_button():
                button = driver.showing(frame, "analyze.moveSelected")
                if button is not None and driver.has(button, pyatspi.STATE_SENSITIVE):
                    return button
                return None
            move = wait_until(move_button, 30, what="an enabled analyze.moveSelected")
            driver.press(move, "analyze.moveSelected")

            def confirm_button():
                for index in range(application.childCount):
                    window = application.getChildAtIndex(index)
                    if window is None:
                        continue
                    button = driver.find(window, "analyze.confirmMove")
                    if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                            and driver.has(window, pyatspi.STATE_ACTIVE):
                        return button
                return None
            confirm = wait_until(confirm_button, 30, what="analyze.confirmMove in an active window")
            driver.press(confirm, "analyze.confirmMove")
            records = wait_until(lambda: len(history_records(session)) >= 2 and history_records(session),
                                 60, what="two history records")
            listed = trash_listed(session)
        except SessionError as error:
            return fail(str(error), session)

        moved = {os.path.join(home, name) for name in MOVED}
        if listed != moved:
            return fail(f"trash-list shows {sorted(listed)}, not {sorted(moved)}", session)
        if not os.path.exists(os.path.join(home, KEPT)):
            return fail(f"{KEPT} was removed", session)
        if {path for path, _, _ in records} != moved or {outcome for _, outcome, _ in records} != {"trashed"}:
            return fail(f"the history holds {records}", session)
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
