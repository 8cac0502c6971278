#!/usr/bin/python3
"""Drives the AI Data screen of the real novra through the accessibility bus on a fixture home where a
coding tool keeps two shell snapshots (a cache), a session transcript (history) and its settings
(protected): selects the AI Data row, presses "aidata.scanButton", moves the preselected caches with
"aidata.moveToTrash" and "aidata.confirmMove", then checks from outside that the snapshots are in the
home's Trash, that the transcript and the settings stayed, and that the history holds one record for each
snapshot under one session.

Usage: aidata_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import json
import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)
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


def history_records(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "novra", "history.sqlite3")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT path, outcome, sessionID FROM activity_record").fetchall()


def trash_names(session):
    files = os.path.join(session.env["XDG_DATA_HOME"], "Trash", "files")
    return sorted(os.listdir(files)) if os.path.isdir(files) else []


def main():
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        items = fixture_home(session.env["HOME"])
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
            driver.select_row(frame, "nav.aiData")
            wait_until(lambda: driver.title(frame) == "AI Data", 20, what="the title 'AI Data'")

            def showing(identifier, enabled=False):
                def control():
                    found = driver.find(frame, identifier)
                    if found is None or not driver.has(found, pyatspi.STATE_SHOWING):
                        return None
                    if enabled and not driver.has(found, pyatspi.STATE_SENSITIVE):
                        return None
                    return found
                return control

            scan = wait_until(showing("aidata.scanButton"), 30, what="aidata.scanButton")
            driver.press(scan, "aidata.scanButton")
            move = wait_until(showing("aidata.moveToTrash", enabled=True), 120,
                              what="an enabled aidata.moveToTrash")
            driver.press(move, "aidata.moveToTrash")

            def confirm_button():
                for index in range(application.childCount):
                    window = application.getChildAtIndex(index)
                    if window is None:
                        continue
                    button = driver.find(window, "aidata.confirmMove")
                    if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                            and driver.has(window, pyatspi.STATE_ACTIVE):
                        return button
                return None
            confirm = wait_until(confirm_button, 30, what="aidata.confirmMove in an active window")
            driver.press(confirm, "aidata.confirmMove")

            records = wait_until(lambda: len(history_records(session)) >= 2 and history_records(session),
                                 60, what="two history records")
        except SessionError as error:
            return fail(str(error), session)

        for path in items["moved"]:
            if os.path.exists(path):
                return fail(f"{path} is still in place", session)
        if trash_names(session) != ["snapshot-1.sh", "snapshot-2.sh"]:
            return fail(f"the Trash holds {trash_names(session)}", session)
        for path in items["kept"]:
            if not os.path.exists(path):
                return fail(f"{path}, which was not selected, was removed", session)
        if sorted(path for path, _, _ in records) != sorted(items["moved"]):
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
