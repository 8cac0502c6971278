#!/usr/bin/python3
"""Drives the desktop widgets of the real novra-widgets through the accessibility bus, as a screen reader
user would: the large Status and Space widgets are shown, every link of every widget window is an element
with a name, and the Status widget's memory button, pressed through its action, brings novra itself up
(the novra beside novra-widgets); a link pressed then opens its section in that novra, with no handler
of novra: links registered with the desktop — no pointer.

Usage: widgets_accessibility.py NOVRA_WIDGETS_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, expect_focus, fail, load_pyatspi, preflight,
    unnamed_controls, wait_until)


def widget_application(driver):
    for index in range(driver.desktop.childCount):
        child = driver.desktop.getChildAtIndex(index)
        if child is not None and child.name == "novra-widgets":
            return child
    return None


def elements(node):
    """Every element below `node`, depth first."""
    found = []
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            found.append(child)
            found.extend(elements(child))
    return found


def main():
    widgets, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status
    if not os.access(os.path.join(os.path.dirname(widgets), "novra"), os.X_OK):
        return fail("no novra beside novra-widgets")

    with NovraSession(widgets, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        session.start_novra("--show", "NovraStatus", "large", "--show", "NovraSpace", "large")
        try:
            host = wait_until(lambda: widget_application(driver), 60, what="novra-widgets on the accessibility bus")
            links = wait_until(
                lambda: (lambda found: found if any(node.getRoleName() == "push button" for node in found) else None)(
                    [node for node in elements(host) if node.getRoleName() in ("link", "push button")]),
                30, what="the widgets' links and the memory button")
            for window in (host.getChildAtIndex(index) for index in range(host.childCount)):
                unnamed = unnamed_controls(driver, window)
                if unnamed:
                    return fail(f"the widget {window.name!r} has links without a name: {unnamed}", session)
            memory = next((node for node in links if node.getRoleName() == "push button"), None)
            if memory is None:
                return fail(f"no widget offers the memory button; links: {[node.name for node in links]}", session)
            driver.press(memory, memory.name)
            application = wait_until(driver.application, 60, what="novra to come up from the widget's button")
            frame = wait_until(lambda: driver.main_frame(application), 30, what="novra's main window")
            wait_until(lambda: driver.has(frame, driver.pyatspi.STATE_ACTIVE), 30, what="novra's window to be active")
            expect_focus(driver, frame, "the memory button bringing novra up")
            # Another section first, so that the link's own one is seen to open.
            driver.open_section(frame, "nav.duplicates", "Duplicates")
            link = next((node for node in links
                         if node.getRoleName() == "link" and node.description == "novra://clean"), None)
            if link is None:
                return fail(f"no link to novra://clean: {[node.description for node in links]}", session)
            driver.press(link, link.name)
            wait_until(lambda: driver.title(frame) == "Clean", 60,
                       what="the widget's link to open Clean in novra")
            expect_focus(driver, frame, "the link to Clean", sidebar=True)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
