#!/usr/bin/python3
"""Drives the Photos screen of the real novra as a person with the keyboard and a screen reader would, on a
fixture home whose Pictures folder holds a picture, an identical copy of it and an unrelated picture, with
the user's permission stored: selects "nav.photos", tabs to "Analyze Photos" and presses Space; waits for the
keyboard to land on the review's photos; finds one element a photo ("photos.tile.<path>"), the copy
preselected and the original not; moves to the copy with the Right arrow, unmarks it with its accessibility
action and marks it again with Space; tabs to "photos.delete", presses Space and confirms with
"photos.confirmDelete"; the page must then say that 1 item moved to the Trash, with the keyboard still on
it. On every page it passes through, every usable control must have a name. Then it checks from outside
that the copy is in the home's Trash (by trash-list's reckoning), that the original and the other picture
stayed, and that the history holds one record naming the copy's path.

Usage: photos_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import random
import shutil
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    count_phrase, end_problem, expect_all_named, expect_focus, expect_text, fail, focus_on, history_problem, keys,
    load_pyatspi, preflight, tab_to, trash_problem, wait_for_history_records, wait_until, write_preferences)


def write_png(path, seed, width=320, height=240):
    """A picture of coloured blocks on a gradient, the same for the same seed."""
    generator = random.Random(seed)
    blocks = [(generator.randrange(width), generator.randrange(height), 20 + generator.randrange(100),
               20 + generator.randrange(80), tuple(generator.randrange(256) for _ in range(3))) for _ in range(12)]
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            colour = (x * 255 // width, y * 255 // height, 128)
            for bx, by, bw, bh, block in blocks:
                if bx <= x < bx + bw and by <= y < by + bh:
                    colour = block
            rows.extend(colour)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as stream:
        stream.write(b"\x89PNG\r\n\x1a\n")
        stream.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        stream.write(chunk(b"IDAT", zlib.compress(bytes(rows))))
        stream.write(chunk(b"IEND", b""))


def fixture_pictures(home):
    pictures = os.path.join(home, "Pictures")
    os.makedirs(pictures, exist_ok=True)
    items = {name: os.path.join(pictures, name) for name in ("original.png", "copy.png", "other.png")}
    write_png(items["original.png"], 1)
    shutil.copyfile(items["original.png"], items["copy.png"])
    write_png(items["other.png"], 2)
    # The original is the older of the two, so it is the one that stays.
    os.utime(items["original.png"], (1_600_000_000, 1_600_000_000))
    os.utime(items["copy.png"], (1_600_000_600, 1_600_000_600))
    os.utime(items["other.png"], (1_600_001_200, 1_600_001_200))
    return items


def identifier_of(control):
    return (control.description or "").split("\n")[0] if control is not None else ""


def wait_focus_on(driver, frame, identifier, timeout=20):
    return wait_until(lambda: focus_on(driver, frame, identifier), timeout,
                      what=f"the keyboard focus on {identifier}")


def selected(driver, control):
    return driver.has(control, driver.pyatspi.STATE_SELECTED)


def wait_selected(driver, control, wanted, what):
    wait_until(lambda: selected(driver, control) == wanted, 10, what=what)


def do_action(control, name, identifier):
    action = control.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() == name:
            if not action.doAction(index):
                raise SessionError(f"{identifier} did not take {name}")
            return
    raise SessionError(f"{identifier} offers no {name} action")


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        items = fixture_pictures(home)
        write_preferences(session, {
            **PREFERENCES,
            "com.novra.photoLibraryAccess": "authorized",
        })

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.open_section(frame, "nav.photos", "Photos")
            expect_focus(driver, frame, "opening Photos", sidebar=True)
            wait_until(lambda: driver.showing(frame, "photos.analyzeButton"), 30, what="the introduction")
            expect_all_named(driver, frame, "the introduction")

            # Into the screen with the keyboard, and the analysis started with Space.
            tab_to(session, driver, frame, "photos.analyzeButton")
            keys(session, "space")
            # The keyboard follows the pages to the review's photos.
            wait_focus_on(driver, frame, "photos.groups", timeout=120)
            expect_all_named(driver, frame, "the review")

            original_id = "photos.tile." + items["original.png"]
            copy_id = "photos.tile." + items["copy.png"]
            original = wait_until(lambda: driver.showing(frame, original_id), 10, what=original_id)
            copy = wait_until(lambda: driver.showing(frame, copy_id), 10, what=copy_id)
            if not selected(driver, copy) or selected(driver, original):
                raise SessionError("the copy is not the preselected photo")
            if not (copy.name or "").startswith("copy.png, 320×240"):
                raise SessionError(f"the copy's element is named {copy.name!r}")
            if not driver.has(original, pyatspi.STATE_FOCUSED):
                raise SessionError("the keyboard is not on the first photo")
            expect_focus(driver, frame, "the analysis", page="photos.screen")
            # Only the focused control reports the focus: not the filter's tab while the keyboard is in
            # the tiles.
            tabs = wait_until(lambda: driver.find(frame, "photos.filter"), 10, what="the filter's tabs")
            if tabs.childCount == 0:
                raise SessionError("the filter shows no tabs")
            for index in range(tabs.childCount):
                tab = tabs.getChildAtIndex(index)
                if tab is not None and driver.has(tab, pyatspi.STATE_FOCUSED):
                    raise SessionError(f"the filter's tab {tab.name!r} reports the focus the photos have")

            # The arrow moves to the copy; its action unmarks it, Space marks it again.
            keys(session, "Right")
            wait_until(lambda: driver.has(copy, pyatspi.STATE_FOCUSED), 10, what="the keyboard on the copy")
            do_action(copy, "toggle", copy_id)
            wait_selected(driver, copy, False, "the copy unmarked")
            keys(session, "space")
            wait_selected(driver, copy, True, "the copy marked again")
            expect_focus(driver, frame, "marking the copy", page="photos.screen")

            # To the delete button and the confirmation, from the keyboard.
            tab_to(session, driver, frame, "photos.delete")
            keys(session, "space")
            confirm = wait_until(control_in_active_window(driver, application, "photos.confirmDelete"), 30,
                                 what="photos.confirmDelete in an active window")
            sheet = confirm
            while sheet.parent is not None and sheet.parent.getRoleName() != "application":
                sheet = sheet.parent
            expect_all_named(driver, sheet, "the confirmation")
            expect_focus(driver, sheet, "opening the confirmation")
            driver.press(confirm, "photos.confirmDelete")
            records = wait_for_history_records(session, 1)
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the delete", page="photos.screen")
            # The page says what the delete did, on the page itself (not only to a screen reader).
            moved = wait_until(lambda: driver.showing(frame, "photos.moved"), 30,
                               what="the sentence of the delete")
            expect_text(driver, moved, "the delete", count_phrase(1), "moved to the Trash")
        except SessionError as error:
            return fail(str(error), session)

        moved = [items["copy.png"]]
        problem = trash_problem(session, moved, kept=(items["original.png"], items["other.png"])) \
            or history_problem(records, moved) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
