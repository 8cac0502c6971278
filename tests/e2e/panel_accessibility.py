#!/usr/bin/python3
"""Drives the real novra's tray panel on a desktop with a tray: a click on the tray icon opens the panel as
a popup, caught by its "showing" events on the accessibility bus (a popup is not in the application's
tree); its CPU and RAM tiles show a reading, and while it is open the live widget snapshot is rewritten
about every 1.5 s; Escape closes it and the rewriting stops; a second click opens it again, and its "Quit"
row ends novra although it is set to keep running in the tray.

Usage: panel_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from monitor_accessibility import snapshot_updated_at, watch_updates  # noqa: E402
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)

PREFERENCES = {"onboarding.completed": True, "com.novra.languageOverride": "en",
               "com.novra.keepRunningInMenuBar": True}


class PopupWatch:
    """What the popup shows, from the "showing" events of its parts: identifier or name → accessible."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.shown = {}
        self.parts = []
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")

    def _on_showing(self, event):
        if not event.detail1:
            return
        try:
            source = event.source
            key = source.description or source.name
            self.parts.append((source.name, source.description))
        except Exception:  # the part went away before it was read
            return
        if key:
            self.shown[key] = source

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def wait_for(self, key, timeout):
        def seen():
            self.pump()
            return self.shown.get(key)
        return wait_until(seen, timeout, interval=0.02, what=f"{key} to show")

    def forget(self):
        self.pump()
        self.shown.clear()
        self.parts.clear()


def xdotool(session, *arguments):
    return subprocess.run(["xdotool", *arguments], env=session.env, capture_output=True, text=True,
                          timeout=20).stdout


def tray_icon(session):
    """The window of novra's icon in the tray: a small visible window of novra's."""
    for window in xdotool(session, "search", "--onlyvisible", "--classname", "novra").split():
        fields = dict(line.split("=", 1) for line in xdotool(session, "getwindowgeometry", "--shell",
                                                              window).split() if "=" in line)
        if int(fields.get("WIDTH", "0")) <= 64 and int(fields.get("HEIGHT", "0")) <= 64:
            return window
    return None


def click(session, window):
    xdotool(session, "mousemove", "--window", window, "8", "8", "click", "1")


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "xdotool", "jwm"))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)
        try:
            process = session.start_novra("UITestMode")
            active_main_frame(driver, pyatspi)
            icon = wait_until(lambda: tray_icon(session), 30, what="novra's icon in the tray")
            watch = PopupWatch(pyatspi)

            # Nothing samples before the panel opens.
            time.sleep(2.0)
            if snapshot_updated_at(session) is not None:
                return fail("the widget snapshot was written before the panel opened", session)

            click(session, icon)
            watch.wait_for("panel.quickClean", 10)
            watch.wait_for("panel.footer.quit", 10)
            # The first reading: the CPU tile reads "<n> percent", not "unavailable".
            def reading():
                watch.pump()
                return any(name == "CPU" and (value or "").endswith(" percent") for name, value in watch.parts)
            wait_until(reading, 10, what="the CPU tile's first reading")

            wait_until(lambda: snapshot_updated_at(session), 10, what="the first widget snapshot")
            seen = watch_updates(session, 5.0)
            steps = [later - earlier for earlier, later in zip(seen, seen[1:])]
            if len(steps) < 2 or not all(1.2 <= step <= 2.5 for step in steps):
                return fail(f"while the panel was open the snapshot was rewritten at {seen}", session)

            # Escape closes the popup; the readings stop.
            xdotool(session, "key", "Escape")
            time.sleep(1.0)
            if len(watch_updates(session, 4.0)) > 1:
                return fail("the snapshot was still rewritten after the panel closed", session)

            watch.forget()
            click(session, icon)
            quit_row = watch.wait_for("panel.footer.quit", 10)
            driver.press(quit_row, "panel.footer.quit")
            wait_until(lambda: process.poll() is not None, 20, what="novra to end after the panel's Quit")
            if process.returncode != 0:
                return fail(f"novra ended with {process.returncode}", session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
