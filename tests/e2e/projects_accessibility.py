#!/usr/bin/python3
"""Drives the Projects screen of the real novra through the accessibility bus on a fixture home with
~/code/p1 (package.json, node_modules), ~/code/p2/target without a project marker and ~/code/p3
(Cargo.toml, target): selects the Projects row, presses "projects.scanButton", marks every artifact,
presses "projects.moveToTrash" and confirms with "projects.confirmMove", then checks from outside that
p1's and p3's artifacts are in the home's Trash, that p2's folder stayed, and that the history holds one
record for each under one session.

Usage: projects_accessibility.py NOVRA_BINARY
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
            driver.select_row(frame, "nav.projects")
            wait_until(lambda: driver.title(frame) == "Projects", 20, what="the title 'Projects'")

            def showing(identifier, enabled=False):
                def control():
                    found = driver.find(frame, identifier)
                    if found is None or not driver.has(found, pyatspi.STATE_SHOWING):
                        return None
                    if enabled and not driver.has(found, pyatspi.STATE_SENSITIVE):
                        return None
                    return found
                return control

            scan = wait_until(showing("projects.scanButton"), 30, what="projects.scanButton")
            driver.press(scan, "projects.scanButton")
            select_all = wait_until(showing("projects.selectAll"), 120, what="the review's Select All")
            driver.press(select_all, "projects.selectAll")
            move = wait_until(showing("projects.moveToTrash", enabled=True), 30,
                              what="an enabled projects.moveToTrash")
            driver.press(move, "projects.moveToTrash")

            def confirm_button():
                for index in range(application.childCount):
                    window = application.getChildAtIndex(index)
                    if window is None:
                        continue
                    button = driver.find(window, "projects.confirmMove")
                    if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                            and driver.has(window, pyatspi.STATE_ACTIVE):
                        return button
                return None
            confirm = wait_until(confirm_button, 30, what="projects.confirmMove in an active window")
            driver.press(confirm, "projects.confirmMove")

            records = wait_until(lambda: len(history_records(session)) >= 2 and history_records(session),
                                 60, what="two history records")
        except SessionError as error:
            return fail(str(error), session)

        for path in items["moved"]:
            if os.path.exists(path):
                return fail(f"{path} is still in place", session)
        if trash_names(session) != ["node_modules", "target"]:
            return fail(f"the Trash holds {trash_names(session)}", session)
        if not os.path.exists(items["kept"]):
            return fail(f"{items['kept']}, outside any project, was removed", session)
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
