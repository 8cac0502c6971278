#!/usr/bin/python3
"""Drives the real novra through the accessibility bus, as assistive technology would: finds a sidebar
row by its identifier, selects it and checks that the window title follows; then starts a second novra
with a link and checks that the first one shows the linked section; last, SIGTERM ends it cleanly.

Usage: sidebar_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)

PREFERENCES = {"onboarding.completed": True, "com.novra.languageOverride": "en"}


class Driver(AccessibilityDriver):
    """The shared driver, plus selecting a list row."""

    def select_row(self, frame, identifier):
        """Selects a list row the way a screen reader does: through the list's table."""
        row = self.find(frame, identifier)
        if row is None:
            raise SessionError(f"no row with the identifier {identifier}")
        if not self.has(frame, self.pyatspi.STATE_ACTIVE):
            raise SessionError("the main window is not active")
        if not self.has(row, self.pyatspi.STATE_SHOWING):
            raise SessionError(f"the row {identifier} is not showing")
        table = row.parent.queryTable()
        if not table.addRowSelection(table.getRowAtIndex(row.getIndexInParent())):
            raise SessionError(f"the row {identifier} could not be selected")
        return row


def main():
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = Driver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            _, frame = active_main_frame(driver, pyatspi)
            if driver.title(frame) != "Clean":
                return fail(f"the first title is {driver.title(frame)!r}, not 'Clean'", session)

            row = driver.select_row(frame, "nav.duplicates")
            wait_until(lambda: driver.title(frame) == "Duplicates", 20, what="the title 'Duplicates'")
            if not driver.has(row, pyatspi.STATE_SELECTED):
                return fail("the Duplicates row is not marked selected", session)
            if driver.find(frame, "page.duplicates") is None:
                return fail("the Duplicates page is not shown", session)

            # A second novra hands its link to the first one and ends at once.
            status, output = session.run_novra("novra://photos")
            if status != 0:
                return fail(f"the second novra ended with {status}: {output}", session)
            wait_until(lambda: driver.title(frame) == "Photos", 20, what="the title 'Photos'")
            if first.poll() is not None:
                return fail("the first novra ended", session)

            # SIGTERM is what a shutdown sends: the quit goes through instead of hiding to the tray.
            first.terminate()
            try:
                status = first.wait(timeout=30)
            except Exception:
                return fail("novra did not end on SIGTERM", session)
            if status != 0:
                return fail(f"novra ended on SIGTERM with status {status}", session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
