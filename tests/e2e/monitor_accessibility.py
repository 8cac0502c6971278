#!/usr/bin/python3
"""Drives the real novra's Monitor section through the accessibility bus: while it is shown the live widget
snapshot in the group preferences is rewritten about every 1.5 s; a program started from a desktop entry
of the fixture home (a copy of sleep that ignores SIGTERM, started without a unit, so that its program
ties it to the entry) is listed under the entry's name and quit through "monitor.quit.Sleeper" and
"monitor.confirmQuit", after about 4 s the screen says it is still running and offers "monitor.forceQuit",
whose confirmation ("monitor.confirmForceQuit") ends exactly it: a plain process beside it, named by no
entry, is never listed and stays; once another section is shown the snapshot is no longer rewritten.

Usage: monitor_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, expect_focus, fail, load_pyatspi,
    preflight, press_in_active_window, snapshot_updated_at, start_entry_program, unnamed_controls, wait_until,
    watch_updates)

STILL_RUNNING = "Sleeper is still running. You can wait or force quit it."


def start_programs(session):
    """The entry's program, a plain process beside it, and Napper, the program of a second entry that
    stays open (so the screen still has a control after Sleeper ends). The desktop's own folders are
    left out, so that only the fixture's entries name programs."""
    sleeper, plain = start_entry_program(
        session, os.path.join(session.env["HOME"], ".local", "opt", "sleeper", "sleeper"), ignore_sigterm=True)
    napper = os.path.join(session.env["HOME"], ".local", "opt", "napper", "napper")
    os.makedirs(os.path.dirname(napper))
    shutil.copy("/bin/sleep", napper)
    with open(os.path.join(session.env["XDG_DATA_HOME"], "applications", "org.example.Napper.desktop"),
              "w") as stream:
        stream.write(f"[Desktop Entry]\nType=Application\nName=Napper\nExec={napper} 600\n")
    return sleeper, plain, subprocess.Popen([napper, "600"])


def expect_named(driver, root, where):
    if root is None:
        raise SessionError(f"{where} is not on the accessibility bus")
    unnamed = unnamed_controls(driver, root)
    if unnamed:
        raise SessionError(f"{where}: controls without a name: {unnamed}")


def active_window(driver, application):
    """The window of novra that is the active one (a confirmation is a window of its own)."""
    for index in range(application.childCount):
        window = application.getChildAtIndex(index)
        if window is not None and driver.has(window, driver.pyatspi.STATE_ACTIVE):
            return window
    return None


def main():
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)
        sleeper, plain, napper = start_programs(session)
        try:
            session.start_novra("UITestMode")
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.monitor")
            wait_until(lambda: driver.showing(frame, "monitor.card.cpu"), 30, what="the CPU card")
            expect_focus(driver, frame, "opening Monitor", sidebar=True)

            # While shown: one rewrite about every 1.5 s.
            wait_until(lambda: snapshot_updated_at(session), 20, what="the first widget snapshot")
            # Novra's own reading of the volume at start may come in between the first ones.
            time.sleep(1.0)
            seen = watch_updates(session, 6.5)
            steps = [later - earlier for earlier, later in zip(seen, seen[1:])]
            if len(steps) < 3 or not all(1.2 <= step <= 2.5 for step in steps):
                return fail(f"the snapshot was rewritten at {seen}", session)

            wait_until(lambda: driver.showing(frame, "monitor.quit.Sleeper"), 30, what="monitor.quit.Sleeper")
            expect_named(driver, driver.find(frame, "monitor.screen"), "the Monitor screen")
            row = driver.find(frame, "monitor.app.Sleeper")
            if row is None:
                return fail("the entry's program is not listed under the entry's name", session)
            if driver.find(frame, "monitor.app.sleep") is not None:
                return fail("the plain process is listed", session)
            driver.press_when_showing(frame, "monitor.quit.Sleeper", 30)
            wait_until(lambda: (window := active_window(driver, application)) is not None
                       and driver.showing(window, "monitor.confirmQuit"), 30, what="the quit confirmation")
            expect_named(driver, active_window(driver, application), "the quit confirmation")
            expect_focus(driver, active_window(driver, application), "asking to quit")
            press_in_active_window(driver, application, "monitor.confirmQuit")

            force = wait_until(lambda: driver.showing(frame, "monitor.forceQuit"), 20, what="monitor.forceQuit")
            expect_named(driver, driver.find(frame, "monitor.screen"), "the Monitor screen with its feedback")
            feedback = driver.find(frame, "monitor.feedback")
            if feedback is None or feedback.name != STILL_RUNNING:
                return fail(f"the feedback reads {feedback and feedback.name!r}", session)
            if sleeper.poll() is not None:
                return fail("the sleeper ended on SIGTERM, which it ignores", session)
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the quit", page="monitor.screen")
            driver.press(force, "monitor.forceQuit")
            press_in_active_window(driver, application, "monitor.confirmForceQuit")
            wait_until(lambda: sleeper.poll() is not None, 20, what="the sleeper to end")
            if sleeper.returncode != -signal.SIGKILL:
                return fail(f"the sleeper ended with {sleeper.returncode}, not by SIGKILL", session)
            time.sleep(0.5)
            if plain.poll() is not None:
                return fail(f"the plain process beside it ended too ({plain.returncode})", session)
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the force quit", page="monitor.screen")

            # Another section: the readings stop.
            driver.open_section(frame, "nav.clean", "Clean")
            expect_focus(driver, frame, "opening Clean", sidebar=True)
            time.sleep(1.0)
            last = watch_updates(session, 4.0)
            if len(last) > 1:
                return fail(f"the snapshot was still rewritten after leaving Monitor: {last}", session)
        except SessionError as error:
            return fail(str(error), session)
        finally:
            for started in (sleeper, plain, napper):
                if started.poll() is None:
                    started.kill()
                    started.wait()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
