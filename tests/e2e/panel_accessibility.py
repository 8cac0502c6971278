#!/usr/bin/python3
"""Drives the real novra's tray panel on a desktop with a tray and a fixture home: a click on the tray icon
opens the panel, caught by its "showing" events on the accessibility bus; the panel is one of the
application's windows ("Novra panel"), and Quick Clean is reached from it; its CPU tile, found by its identifier, shows a reading, and while it is open the live
widget snapshot is rewritten about every 1.5 s; Escape closes it and the rewriting stops. A second click
opens it again: "panel.quickClean" is pressed and confirmed, and the fixture junk and the fixture Trash
item are gone, each with its history record. Each time it opens every usable control in it has a name.
A program started from a desktop entry of the fixture home (a copy of sleep, started without a unit) is
listed under the entry's name; "panel.quit.Sleeper" and its confirmation end exactly it, and a plain process
beside it stays. Its "Quit" row then ends novra although it is set to keep running in the tray. Prints how long after the click the popup showed and its first reading arrived.

Usage: panel_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, expect_focus, fail,
    history_records,
    load_pyatspi, preflight, snapshot_updated_at, start_entry_program, unnamed_controls, wait_until, watch_updates,
    write_file, xdotool)

PANEL_PREFERENCES = {**PREFERENCES, "com.novra.keepRunningInMenuBar": True}


class PopupWatch:
    """What the popup shows, from the "showing" events of its parts: identifier or name → accessible."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.shown = {}
        self.seen_at = {}
        self.reading_at = {}
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")
        pyatspi.Registry.registerEventListener(self._on_value, "object:property-change:accessible-value")

    def _on_showing(self, event):
        if not event.detail1:
            return
        try:
            source = event.source
            key = source.description or source.name
        except Exception:  # the part went away before it was read
            return
        if key:
            self.shown[key] = source
            self.seen_at.setdefault(key, time.monotonic())

    def _on_value(self, event):
        """A tile's reading changed: the first time its value text is a percentage counts as its first reading."""
        try:
            source = event.source
            key = source.description
            value = source.queryValue().currentValue
        except Exception:
            return
        if key and key.startswith("panel.tile.") and value is not None:
            self.reading_at.setdefault(key, time.monotonic())

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def wait_for(self, key, timeout):
        def seen():
            self.pump()
            return self.shown.get(key)
        return wait_until(seen, timeout, interval=0.005, what=f"{key} to show")

    def forget(self):
        self.pump()
        self.shown.clear()
        self.seen_at.clear()
        self.reading_at.clear()


def fixture_home(home):
    """Safe junk of a low-risk catalog rule, and an item already in the home's Trash."""
    uv = os.path.join(home, ".cache", "uv")
    junk = [os.path.join(uv, "archive-v0.bin"), os.path.join(uv, "wheels-v3.bin")]
    for path in junk:
        write_file(path, 300_000)
    trash = os.path.join(home, ".local", "share", "Trash")
    trashed = os.path.join(trash, "files", "old-notes.txt")
    write_file(trashed, 40_000)
    os.makedirs(os.path.join(trash, "info"), exist_ok=True)
    with open(os.path.join(trash, "info", "old-notes.txt.trashinfo"), "w") as stream:
        stream.write("[Trash Info]\nPath=" + os.path.join(home, "old-notes.txt") +
                     "\nDeletionDate=2024-01-02T03:04:05\n")
    return junk, trashed


def start_programs(session):
    """A copy of sleep that a desktop entry names (Sleeper), and a plain one beside it that none names. The
    desktop's own folders are left out, so that only the fixture's entries name programs."""
    return start_entry_program(session, os.path.join(session.env["HOME"], "Applications", "sleeper"))


def tray_icon(session):
    """The window of novra's icon in the tray: a small visible window of novra's."""
    for window in xdotool(session, "search", "--onlyvisible", "--classname", "novra", check=False).split():
        fields = dict(line.split("=", 1) for line in xdotool(session, "getwindowgeometry", "--shell", window,
                                                              check=False).split() if "=" in line)
        if int(fields.get("WIDTH", "0")) <= 64 and int(fields.get("HEIGHT", "0")) <= 64:
            return window
    return None


def click(session, window):
    xdotool(session, "mousemove", "--window", window, "8", "8", "click", "1", check=False)


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "xdotool", "jwm"))
    if status is not None:
        return status

    with NovraSession(novra, PANEL_PREFERENCES) as session:
        junk, trashed = fixture_home(session.env["HOME"])
        sleeper, plain = start_programs(session)
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)
        try:
            process = session.start_novra("UITestMode")
            application, _ = active_main_frame(driver, pyatspi)
            icon = wait_until(lambda: tray_icon(session), 30, what="novra's icon in the tray")
            watch = PopupWatch(pyatspi)

            # Novra writes the volume for the widgets when it starts, but nothing samples on a clock before
            # the panel opens.
            wait_until(lambda: snapshot_updated_at(session), 20, what="the widget snapshot of the start")
            if len(watch_updates(session, 4.0)) > 2:
                return fail("the widget snapshot was rewritten on a clock before the panel opened", session)

            watch.forget()
            clicked = time.monotonic()
            click(session, icon)
            watch.wait_for("panel", 10)
            watch.wait_for("panel.quickClean", 10)
            watch.wait_for("panel.footer.quit", 10)
            # The panel is one of the application's windows, reached from the application like any other.
            def panel_window():
                for index in range(application.childCount):
                    child = application.getChildAtIndex(index)
                    if child is not None and child.name == "Novra panel":
                        return child
                return None
            window = wait_until(panel_window, 10, what="the panel among the application's windows")
            if window.getRole() not in (pyatspi.ROLE_WINDOW, pyatspi.ROLE_FRAME):
                return fail(f"the panel's window is read as {window.getRoleName()!r}", session)
            if driver.find(window, "panel.quickClean") is None:
                return fail("Quick Clean cannot be reached from the panel's window", session)
            unnamed = unnamed_controls(driver, watch.wait_for("panel", 10))
            if unnamed:
                return fail(f"the panel has controls without a name: {unnamed}", session)
            # The first reading: the time of the last reading shows, and the CPU tile's value changes to a
            # percentage.
            watch.wait_for("panel.updated", 10)
            tile = watch.wait_for("panel.tile.cpu", 10)
            if tile.name != "CPU":
                return fail(f"the CPU tile is named {tile.name!r}", session)

            def cpu_reading():
                watch.pump()
                return watch.reading_at.get("panel.tile.cpu")
            wait_until(cpu_reading, 10, interval=0.005, what="the CPU tile's first reading")
            reading = tile.queryValue().currentValue
            if not 0 <= reading <= 100:
                return fail(f"the CPU tile reads {reading}", session)
            shown_ms = (watch.seen_at["panel"] - clicked) * 1000
            reading_ms = (watch.reading_at["panel.tile.cpu"] - clicked) * 1000
            print(f"panel shown {shown_ms:.0f} ms after the click; first CPU reading after {reading_ms:.0f} ms "
                  f"(as seen on the accessibility bus; load {os.getloadavg()[0]:.1f})")

            wait_until(lambda: snapshot_updated_at(session), 10, what="the first widget snapshot")
            seen = watch_updates(session, 5.0)
            steps = [later - earlier for earlier, later in zip(seen, seen[1:])]
            if len(steps) < 2 or not all(1.2 <= step <= 2.5 for step in steps):
                return fail(f"while the panel was open the snapshot was rewritten at {seen}", session)

            # Escape closes the popup; the readings stop.
            xdotool(session, "key", "Escape", check=False)
            time.sleep(1.0)
            if len(watch_updates(session, 4.0)) > 1:
                return fail("the snapshot was still rewritten after the panel closed", session)

            # Quick Clean: the safe junk goes through the Trash, and the Trash is emptied, after one question.
            watch.forget()
            click(session, icon)
            quick = watch.wait_for("panel.quickClean", 10)
            driver.press(quick, "panel.quickClean")
            confirm = watch.wait_for("clean.confirmMove", 60)
            wait_until(lambda: driver.has(confirm, pyatspi.STATE_SHOWING), 10, what="the confirmation")
            driver.press(confirm, "clean.confirmMove")

            def cleaned():
                return not any(os.path.exists(path) for path in junk + [trashed])
            wait_until(cleaned, 60, what="the junk and the Trash item to go")
            files = os.path.join(session.env["XDG_DATA_HOME"], "Trash", "files")
            left = sorted(os.listdir(files)) if os.path.isdir(files) else []
            if left:
                return fail(f"the Trash still holds {left}", session)

            def recorded():
                records = history_records(session)
                outcomes = {(path, outcome) for path, outcome, _ in records}
                moved = all((path, "trashed") in outcomes for path in junk)
                deleted = sum(1 for path, outcome in outcomes if outcome == "removedPermanently")
                return records if moved and (trashed, "removedPermanently") in outcomes and deleted >= 3 \
                    else None
            records = wait_until(recorded, 30, what="the history records of the quick clean")
            if len({session_id for _, outcome, session_id in records if outcome != "pendingPermanent"}) != 1:
                return fail(f"the quick clean's records are not of one session: {records}", session)

            # The entry's program is listed under the entry's name; its Quit ends exactly it.
            # The panel may still be open after the quick clean (it is a window of its own): the row is
            # looked for in the panel's window as well as among what shows anew.
            watch.forget()
            click(session, icon)

            def sleeper_quit():
                watch.pump()
                if watch.shown.get("panel.app.Sleeper") is None and driver.find(panel_window(), "panel.app.Sleeper") is None:
                    return None
                return watch.shown.get("panel.quit.Sleeper") or driver.find(panel_window(), "panel.quit.Sleeper")
            driver.press(wait_until(sleeper_quit, 20, interval=0.05, what="panel.app.Sleeper to show"),
                         "panel.quit.Sleeper")
            confirm_quit = watch.wait_for("panel.confirmQuit", 10)
            wait_until(lambda: driver.has(confirm_quit, pyatspi.STATE_SHOWING), 10, what="the quit confirmation")
            driver.press(confirm_quit, "panel.confirmQuit")
            wait_until(lambda: sleeper.poll() is not None, 20, what="the sleeper to end")
            if sleeper.returncode != -signal.SIGTERM:
                return fail(f"the sleeper ended with {sleeper.returncode}, not by SIGTERM", session)
            time.sleep(0.5)
            if plain.poll() is not None:
                return fail(f"the plain process beside it ended too ({plain.returncode})", session)
            # The panel, active again after its question, keeps the keyboard on one of its named controls.
            wait_until(lambda: panel_window() is not None and driver.has(panel_window(), pyatspi.STATE_ACTIVE), 10,
                       what="the panel to be active after the quit")
            expect_focus(driver, panel_window(), "quitting Sleeper from the panel")

            quit_row = watch.shown.get("panel.footer.quit") or driver.find(panel_window(), "panel.footer.quit")
            if quit_row is None or not driver.has(quit_row, pyatspi.STATE_SHOWING):
                watch.forget()
                click(session, icon)
                quit_row = watch.wait_for("panel.footer.quit", 10)
            unnamed = unnamed_controls(driver, panel_window())
            if unnamed:
                return fail(f"after the quick clean the panel has controls without a name: {unnamed}", session)
            driver.press(quit_row, "panel.footer.quit")
            wait_until(lambda: process.poll() is not None, 20, what="novra to end after the panel's Quit")
            if process.returncode != 0:
                return fail(f"novra ended with {process.returncode}", session)
        except SessionError as error:
            return fail(str(error), session)
        finally:
            for started in (sleeper, plain):
                if started.poll() is None:
                    started.kill()
                    started.wait()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
