#!/usr/bin/python3
"""Drives the self-uninstall of the real novra installed under a fixture home (`cmake --install` with the
prefix ~/.local): the drive opens the settings from the sidebar, where the General tab says the app itself
goes to the Trash, presses "Uninstall Novra…" and "Uninstall and Quit" on the sheet, which says the same.
Novra must end within a few seconds, with every file its install put under ~/.local, its data folders and
its preference file in the home Trash (each with its .trashinfo), nothing deleted for good and nothing else
of ~/.local moved.

Usage: self_uninstall.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, expect_focus, fail,
    load_pyatspi, preflight, wait_until)


def frame_with(driver, application, identifier):
    """The first top-level window of novra that holds a control called `identifier`, and the control."""
    application.clearCache()
    for index in range(application.childCount):
        frame = application.getChildAtIndex(index)
        control = driver.find(frame, identifier)
        if control is not None:
            return frame, control
    return None


def trashed_places(trash):
    """The original places of what the Trash holds, from its .trashinfo files; each must have its item."""
    places = {}
    info = os.path.join(trash, "info")
    for name in sorted(os.listdir(info)) if os.path.isdir(info) else []:
        with open(os.path.join(info, name)) as stream:
            for line in stream:
                if line.startswith("Path="):
                    places[line[len("Path="):].strip()] = os.path.join(trash, "files", name[:-len(".trashinfo")])
    return places


def main():
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status
    build = os.path.dirname(os.path.dirname(novra))

    with NovraSession(novra, PREFERENCES) as session:
        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        home = session.env["HOME"]
        prefix = os.path.join(home, ".local")
        installed = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if installed.returncode != 0:
            return fail(f"cmake --install failed: {installed.stdout[-2000:]}", session)
        program = os.path.join(prefix, "bin", "novra")
        session.novra = program
        # What the install put there, as its rules lay it out.
        program_files = [os.path.join(prefix, relative) for relative in (
            "bin/novra", "bin/novra-widgets", "share/applications/novra.desktop",
            "share/applications/novra-widgets.desktop", "share/icons/hicolor/scalable/apps/novra.svg", "libexec/novra",
            "lib/systemd/system/novra-privileged.socket", "lib/systemd/system/novra-privileged.service")]
        # The folders the install made for them alone, which go once they are left empty.
        program_folders = [os.path.join(prefix, relative) for relative in (
            "libexec", "lib/systemd", "share/icons/hicolor/scalable")]
        missing = [path for path in program_files if not os.path.lexists(path)]
        if missing:
            return fail(f"the install did not put {missing} there", session)
        bystander = os.path.join(prefix, "bin", "other-tool")
        with open(bystander, "w") as stream:
            stream.write("#!/bin/sh\n")
        cache = os.path.join(home, ".cache", "novra")
        os.makedirs(cache)
        with open(os.path.join(cache, "kept.txt"), "w") as stream:
            stream.write("a cache file")
        preferences = os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "standard.json")
        data = os.path.join(session.env["XDG_DATA_HOME"], "novra")

        novra_process = session.start_novra("UITestMode")
        try:
            application, main_frame = active_main_frame(driver, pyatspi)
            wait_until(lambda: os.path.exists(os.path.join(data, "history.sqlite3")), 30, what="the history")
            driver.press(wait_until(lambda: driver.find(main_frame, "nav.settings"), 30, what="nav.settings"),
                         "nav.settings")
            settings, uninstall = wait_until(lambda: frame_with(driver, application, "general.uninstall"), 30,
                                             what="the settings window's General tab")
            wait_until(lambda: driver.has(uninstall, pyatspi.STATE_SHOWING), 30, what="general.uninstall")
            wait_until(lambda: driver.has(settings, pyatspi.STATE_ACTIVE), 30, what="the settings window to be active")
            expect_focus(driver, settings, "opening Settings")
            note = driver.find(settings, "general.uninstallNote")
            if note is None or "moves the app itself to the Trash" not in note.name:
                return fail(f"the General tab says {note and note.name!r}", session)
            driver.press(uninstall, "general.uninstall")
            sheet, confirm = wait_until(lambda: frame_with(driver, application, "selfUninstall.confirm"), 30,
                                        what="the uninstall sheet")
            wait_until(lambda: driver.has(confirm, pyatspi.STATE_SHOWING), 30, what="selfUninstall.confirm")
            intro = driver.find(sheet, "selfUninstall.intro")
            if intro is None or "moves itself to the Trash" not in intro.name:
                return fail(f"the sheet says {intro and intro.name!r}", session)
            if confirm.name != "Uninstall and Quit":
                return fail(f"the sheet's button reads {confirm.name!r}", session)
            wait_until(lambda: driver.has(sheet, pyatspi.STATE_ACTIVE), 30, what="the uninstall sheet to be active")
            expect_focus(driver, sheet, "opening the uninstall sheet")
            pressed = time.monotonic()
            driver.press(confirm, "selfUninstall.confirm")
            try:
                wait_until(lambda: novra_process.poll() is not None, 20, what="novra to quit")
            except SessionError as error:
                return fail(str(error), session)
            took = time.monotonic() - pressed
            print(f"novra ended {took:.1f} s after the press, with status {novra_process.returncode}")
            if took > 8:
                return fail(f"novra took {took:.1f} s to quit after the uninstall (about 2 s expected)", session)
            if novra_process.returncode != 0:
                return fail(f"novra ended with status {novra_process.returncode}", session)

            trash = os.path.join(session.env["XDG_DATA_HOME"], "Trash")
            places = trashed_places(trash)
            expected = set(program_files) | set(program_folders) | {data, cache, preferences}
            if set(places) != expected:
                return fail(f"the Trash holds {sorted(places)}, not {sorted(expected)}", session)
            for place in expected:
                if os.path.lexists(place):
                    return fail(f"{place} is still in place", session)
            if not os.path.isfile(bystander):
                return fail("another program in ~/.local/bin was moved", session)
            # Nothing deleted for good: the program, its resources, the history and the cache file are whole
            # in the Trash.
            for kept in (places[program],
                         os.path.join(places[data], "history.sqlite3"),
                         os.path.join(places[data], "en.lproj", "Settings.json"),
                         os.path.join(places[cache], "kept.txt"),
                         places[preferences]):
                if not os.path.isfile(kept):
                    return fail(f"{kept} is missing from the Trash", session)
            time.sleep(1)
            if os.path.lexists(preferences):
                return fail("the preference file came back after the uninstall", session)
        except SessionError as error:
            return fail(str(error), session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
