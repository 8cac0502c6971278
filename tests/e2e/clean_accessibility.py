#!/usr/bin/python3
"""Drives the Clean screen of the real novra through the accessibility bus on a fixture home: finds
"clean.scanButton" and presses it, waits for "clean.moveToTrash" and presses it, confirms with
"clean.confirmMove", then checks from outside that the selected caches are in the home's Trash
(restorable by trash-list's reckoning), that the moderate-risk and the protected items stayed, and that
the history holds one record for each moved item under one session.

Usage: clean_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    wait_until, write_file, write_preferences)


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


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        items = fixture_home(home)
        write_preferences(session, {
            **PREFERENCES,
            "com.novra.userProtectedPaths": [items["protected"]],
        })

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)

            driver.press_when_showing(frame, "clean.scanButton", 60)
            driver.press_when_showing(frame, "clean.moveToTrash", 120, enabled=True)
            press_in_active_window(driver, application, "clean.confirmMove")

            wait_until(lambda: driver.find(frame, "clean.newScan"), 120, what="the result with New Scan")
            records = wait_for_history_records(session, 2, timeout=30)
        except SessionError as error:
            return fail(str(error), session)

        # From outside: the Trash, the files left in place and the history.
        problem = trash_problem(session, items["moved"], kept=(items["protected"], items["moderate"])) \
            or history_problem(records, items["moved"]) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
