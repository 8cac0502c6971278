#!/usr/bin/python3
"""Drives the real novra through the accessibility bus, as assistive technology would: finds a sidebar
row by its identifier, selects it and checks that the window title follows and that every usable control
of the main window, on Clean and on Duplicates, has a name; then starts a second novra
with a link and checks that the first one shows the linked section; last, SIGTERM ends it cleanly.

Usage: sidebar_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, expect_focus, fail,
    load_pyatspi, preflight, unnamed_controls, wait_until)


def main():
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            _, frame = active_main_frame(driver, pyatspi)
            if driver.title(frame) != "Clean":
                return fail(f"the first title is {driver.title(frame)!r}, not 'Clean'", session)

            wait_until(lambda: driver.showing(frame, "clean.scanButton"), 60, what="the Clean landing")
            expect_focus(driver, frame, "the start", page="page.clean")
            unnamed = unnamed_controls(driver, frame)
            if unnamed:
                return fail(f"unnamed controls in the main window on Clean: {unnamed}", session)

            row = driver.open_section(frame, "nav.duplicates", "Duplicates")
            if not driver.has(row, pyatspi.STATE_SELECTED):
                return fail("the Duplicates row is not marked selected", session)
            if driver.find(frame, "page.duplicates") is None:
                return fail("the Duplicates page is not shown", session)
            expect_focus(driver, frame, "opening Duplicates", sidebar=True)
            unnamed = unnamed_controls(driver, frame)
            if unnamed:
                return fail(f"unnamed controls in the main window on Duplicates: {unnamed}", session)

            # A second novra hands its link to the first one and ends at once.
            status, output = session.run_novra("novra://photos")
            if status != 0:
                return fail(f"the second novra ended with {status}: {output}", session)
            wait_until(lambda: driver.title(frame) == "Photos", 20, what="the title 'Photos'")
            expect_focus(driver, frame, "a link to Photos", sidebar=True)
            if first.poll() is not None:
                return fail("the first novra ended", session)

            # SIGTERM is what a shutdown sends: the quit goes through instead of hiding to the tray.
            problem = end_problem(first)
            if problem:
                return fail(problem, session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
