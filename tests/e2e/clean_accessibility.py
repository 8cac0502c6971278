#!/usr/bin/python3
"""Drives the Clean screen of the real novra through the accessibility bus on a fixture home, with
accessibility actions only (no pointer): checks that every usable control of the landing has a name,
presses "clean.scanButton", opens the review of every path, unmarks and marks again one cache by its
row's Toggle action, checks the review's controls are named, presses "clean.moveToTrash", confirms with
"clean.confirmMove" and checks the result's controls are named; then checks from outside that the
selected caches are in the home's Trash (restorable by trash-list's reckoning), that the moderate-risk
and the protected items stayed, and that the history holds one record for each moved item under one
session.

Usage: clean_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, unnamed_controls,
    wait_for_history_records, wait_until, write_file, write_preferences)


def toggle(driver, row, identifier):
    """Marks or unmarks a list row through its Toggle action, as a screen reader does."""
    action = row.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() == "toggle":
            if not action.doAction(index):
                raise SessionError(f"{identifier} did not take the toggle")
            return
    raise SessionError(f"{identifier} offers no Toggle action")


def named_everywhere(driver, frame, page):
    """Raises when a usable control of `frame` has no name."""
    unnamed = unnamed_controls(driver, frame)
    if unnamed:
        raise SessionError(f"unnamed controls on the {page}: {unnamed}")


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

            wait_until(lambda: driver.showing(frame, "clean.scanButton"), 60, what="the landing")
            named_everywhere(driver, frame, "landing")
            driver.press_when_showing(frame, "clean.scanButton", 60)
            driver.press_when_showing(frame, "clean.reviewAll", 120, enabled=True)

            # A row is marked and unmarked by its Toggle action; the move button follows.
            identifier = "clean.item." + os.path.basename(items["moved"][0])
            row = wait_until(lambda: driver.showing(frame, identifier), 30, what=f"the row {identifier}")
            checked = lambda: driver.has(row, pyatspi.STATE_CHECKED)  # noqa: E731
            if not checked():
                raise SessionError(f"{identifier} is not marked at first")
            toggle(driver, row, identifier)
            wait_until(lambda: not checked(), 20, what=f"{identifier} unmarked")
            toggle(driver, row, identifier)
            wait_until(checked, 20, what=f"{identifier} marked again")
            named_everywhere(driver, frame, "review")

            driver.press_when_showing(frame, "clean.moveToTrash", 120, enabled=True)
            press_in_active_window(driver, application, "clean.confirmMove")

            wait_until(lambda: driver.find(frame, "clean.newScan"), 120, what="the result with New Scan")
            named_everywhere(driver, frame, "result")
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
