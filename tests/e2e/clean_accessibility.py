#!/usr/bin/python3
"""Drives the Clean screen of the real novra through the accessibility bus on a fixture home: finds
"clean.scanButton" and presses it, waits for "clean.moveToTrash" and presses it, confirms with
"clean.confirmMove", then checks from outside that the selected caches are in the home's Trash
(restorable by trash-list's reckoning), that the moderate-risk and the protected items stayed, and that
the history holds one record for each moved item under one session.

Usage: clean_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import json
import os
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)


def write_file(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as stream:
        stream.write(b"x" * size)


def fixture_home(home):
    """Low-risk caches of a catalog rule, one of them protected by the user, and a moderate-risk cache."""
    uv = os.path.join(home, ".cache", "uv")
    items = {
        "moved": [os.path.join(uv, "archive-v0.bin"), os.path.join(uv, "wheels-v3.bin")],
        "protected": os.path.join(uv, "keep-me.bin"),
        "moderate": os.path.join(home, ".gradle", "caches", "modules-2.bin"),
    }
    for path in items["moved"]:
        write_file(path, 300_000)
    write_file(items["protected"], 20_000)
    write_file(items["moderate"], 500_000)
    return items


def trash_listed(session):
    env = dict(session.env)
    run = subprocess.run(["trash-list"], capture_output=True, env=env, timeout=30)
    if run.returncode != 0:
        raise SessionError("trash-list failed: " + run.stderr.decode(errors="replace"))
    # "YYYY-MM-DD hh:mm:ss <original path>"
    return {line[20:] for line in run.stdout.decode().splitlines() if len(line) > 20}


def history_records(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "novra", "history.sqlite3")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT path, outcome, sessionID FROM activity_record").fetchall()


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        items = fixture_home(home)
        preferences = {
            "onboarding.completed": True,
            "com.novra.languageOverride": "en",
            "com.novra.userProtectedPaths": [items["protected"]],
        }
        with open(os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "standard.json"), "w") as stream:
            json.dump(preferences, stream)

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)

            scan = wait_until(lambda: driver.find(frame, "clean.scanButton"), 30, what="clean.scanButton")
            wait_until(lambda: driver.has(scan, pyatspi.STATE_SHOWING), 30, what="clean.scanButton to show")
            driver.press(scan, "clean.scanButton")

            def move_button():
                button = driver.find(frame, "clean.moveToTrash")
                if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                        and driver.has(button, pyatspi.STATE_SENSITIVE):
                    return button
                return None
            move = wait_until(move_button, 120, what="an enabled clean.moveToTrash")
            driver.press(move, "clean.moveToTrash")

            # The confirmation is a window of its own; a person presses it once it is the active one.
            def confirm_button():
                for index in range(application.childCount):
                    window = application.getChildAtIndex(index)
                    if window is None:
                        continue
                    button = driver.find(window, "clean.confirmMove")
                    if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                            and driver.has(window, pyatspi.STATE_ACTIVE):
                        return button
                return None
            confirm = wait_until(confirm_button, 30, what="clean.confirmMove in an active window")
            driver.press(confirm, "clean.confirmMove")

            wait_until(lambda: driver.find(frame, "clean.newScan"), 120, what="the result with New Scan")
            records = wait_until(lambda: len(history_records(session)) >= 2 and history_records(session),
                                 30, what="two history records")
        except SessionError as error:
            return fail(str(error), session)

        # From outside: the Trash, the files left in place and the history.
        try:
            listed = trash_listed(session)
        except SessionError as error:
            return fail(str(error), session)
        if listed != set(items["moved"]):
            return fail(f"trash-list shows {sorted(listed)}, not {sorted(items['moved'])}", session)
        for path in items["moved"]:
            if os.path.exists(path):
                return fail(f"{path} is still in place", session)
        for key in ("protected", "moderate"):
            if not os.path.exists(items[key]):
                return fail(f"the {key} item {items[key]} was removed", session)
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
