#!/usr/bin/python3
"""Drives the Permissions tab of the real novra from the keyboard, as a person without a mouse: opens the
settings from the main window, chooses the Permissions tab, walks to the Home folder's "Revoke" with Tab
and presses it with Space (the row says why nothing changed and the focus stays on the button), walks to
"System permission details" and opens it with Return, then to the Downloads card's "Continue" and presses
it: the recheck finds Downloads granted, and the focus stays on the Downloads card. On each page every
control that shows has a name.

Usage: permissions_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, expect_focus, fail, find_where,
    focused, keys, load_pyatspi, preflight, unnamed_controls, wait_for_focus, wait_until)

# Enough Tab presses to go once round a page of the Permissions tab.
MOST_TABS = 60


def settings_frame(application):
    application.clearCache()
    for index in range(application.childCount):
        child = application.getChildAtIndex(index)
        if child is not None and child.description == "settings":
            return child
    return None


def identifier_of(control):
    return (control.description or "").split("\n")[0] if control is not None else ""


def tab_to(session, driver, frame, identifier, reached=None):
    """Presses Tab until the control `identifier` (or the one `reached` accepts) has the keyboard focus, as
    a person walks a page; returns it. Fails when a whole round of the page passes without reaching it."""
    for _ in range(MOST_TABS):
        control = focused(driver, frame)
        if control is not None and (reached(control) if reached else identifier_of(control) == identifier):
            return control
        keys(session, "Tab")
    raise SessionError(f"Tab never reached {identifier}")


def button_in(driver, root, name):
    """The push button called `name` below `root` while it shows."""
    pyatspi = driver.pyatspi
    return find_where(root, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name
                      and driver.has(node, pyatspi.STATE_SHOWING))


def page_tab(driver, frame, name):
    pyatspi = driver.pyatspi
    return find_where(frame, lambda node: node.getRole() == pyatspi.ROLE_PAGE_TAB and node.name == name)


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "xdotool"))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)
        # A Downloads folder to read once the person asks for it.
        os.makedirs(os.path.join(session.env["HOME"], "Downloads"), exist_ok=True)

        novra_process = session.start_novra("UITestMode")
        try:
            application, main_frame = active_main_frame(driver, pyatspi)
            driver.press(wait_until(lambda: driver.find(main_frame, "nav.settings"), 30, what="nav.settings"),
                         "nav.settings")
            frame = wait_until(lambda: settings_frame(application), 30, what="the settings window")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the settings window to be active")
            expect_focus(driver, frame, "opening Settings")
            tab = wait_until(lambda: page_tab(driver, frame, "Permissions"), 30, what="the Permissions tab")
            driver.press(tab, "the Permissions tab")
            wait_until(lambda: driver.showing(frame, "capabilities.access.home.revoke"), 30,
                       what="the Home folder's Revoke")
            expect_focus(driver, frame, "opening the Permissions tab")

            # Revoke on the Home folder: an answer, and the focus where it was.
            tab_to(session, driver, frame, "capabilities.access.home.revoke")
            keys(session, "space")
            wait_until(lambda: driver.showing(frame, "capabilities.access.home.note"), 20,
                       what="the Home folder's note that there is nothing to revoke")
            wait_for_focus(driver, frame, "capabilities.access.home.revoke")
            missing = unnamed_controls(driver, frame)
            if missing:
                return fail(f"controls without a name on the Permissions tab: {missing}", session)

            # The permission details, opened from the keyboard.
            tab_to(session, driver, frame, "capabilities.details")
            keys(session, "Return")
            card = wait_until(lambda: driver.showing(frame, "permissions.card.downloads"), 30,
                              what="the Downloads card")
            wait_until(lambda: button_in(driver, card, "Continue"), 30,
                       what="the Downloads card's Continue after the first check")
            expect_focus(driver, frame, "opening the permission details")

            # Continue on Downloads: the recheck finds it granted and the focus stays on its card.
            tab_to(session, driver, frame, "Downloads' Continue",
                   lambda control: control.name == "Continue" and identifier_of(control.parent) ==
                   "permissions.action.downloads")
            keys(session, "space")
            wait_until(lambda: button_in(driver, card, "Continue") is None, 30, what="Downloads to be granted")
            wait_for_focus(driver, frame, "permissions.card.downloads")
            card = driver.find(frame, "permissions.card.downloads")
            if card is None or card.name != "Downloads, Granted":
                return fail(f"the Downloads card reads {card.name if card else None!r}", session)
            missing = unnamed_controls(driver, frame)
            if missing:
                return fail(f"controls without a name on the permission details: {missing}", session)
            if novra_process.poll() is not None:
                return fail("novra ended", session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
