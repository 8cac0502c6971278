#!/usr/bin/python3
"""Drives the Photos screen of the real novra through the accessibility bus on a fixture home whose Pictures
folder holds a picture, an identical copy of it and an unrelated picture, with the user's permission stored:
selects "nav.photos", presses "photos.analyzeButton", waits for an enabled "photos.delete" (the copy is
preselected) and presses it, confirms with "photos.confirmDelete", then checks from outside that the copy is
in the home's Trash (by trash-list's reckoning), that the original and the other picture stayed, and that the
history holds one record naming the copy's path.

Usage: photos_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import json
import os
import random
import shutil
import sqlite3
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    NovraSession, SessionError, active_main_frame, fail, load_pyatspi, preflight, wait_until)
from sidebar_accessibility import Driver  # noqa: E402
from clean_accessibility import history_records, trash_listed  # noqa: E402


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


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        items = fixture_pictures(home)
        preferences = {
            "onboarding.completed": True,
            "com.novra.languageOverride": "en",
            "com.novra.photoLibraryAccess": "authorized",
        }
        with open(os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "standard.json"), "w") as stream:
            json.dump(preferences, stream)

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = Driver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)
            driver.select_row(frame, "nav.photos")
            wait_until(lambda: driver.title(frame) == "Photos", 20, what="the title 'Photos'")

            analyze = wait_until(lambda: driver.find(frame, "photos.analyzeButton"), 30, what="photos.analyzeButton")
            wait_until(lambda: driver.has(analyze, pyatspi.STATE_SHOWING), 30, what="photos.analyzeButton to show")
            driver.press(analyze, "photos.analyzeButton")

            def delete_button():
                button = driver.find(frame, "photos.delete")
                if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                        and driver.has(button, pyatspi.STATE_SENSITIVE):
                    return button
                return None
            remove = wait_until(delete_button, 120, what="an enabled photos.delete")
            driver.press(remove, "photos.delete")

            def confirm_button():
                for index in range(application.childCount):
                    window = application.getChildAtIndex(index)
                    if window is None:
                        continue
                    button = driver.find(window, "photos.confirmDelete")
                    if button is not None and driver.has(button, pyatspi.STATE_SHOWING) \
                            and driver.has(window, pyatspi.STATE_ACTIVE):
                        return button
                return None
            confirm = wait_until(confirm_button, 30, what="photos.confirmDelete in an active window")
            driver.press(confirm, "photos.confirmDelete")

            records = wait_until(lambda: history_records(session), 60, what="a history record")
        except SessionError as error:
            return fail(str(error), session)

        try:
            listed = trash_listed(session)
        except SessionError as error:
            return fail(str(error), session)
        if listed != {items["copy.png"]}:
            return fail(f"trash-list shows {sorted(listed)}, not the copy alone", session)
        for name in ("original.png", "other.png"):
            if not os.path.exists(items[name]):
                return fail(f"{items[name]} was removed", session)
        if [(path, outcome) for path, outcome, _ in records] != [(items["copy.png"], "trashed")]:
            return fail(f"the history holds {records}", session)

        first.terminate()
        try:
            status = first.wait(timeout=30)
        except Exception:
            return fail("novra did not end on SIGTERM", session)
        if status != 0:
            return fail(f"novra ended on SIGTERM with status {status}", session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
