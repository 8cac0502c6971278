#!/usr/bin/python3
"""Drives the Photos screen of the real novra through the accessibility bus on a fixture home whose Pictures
folder holds a picture, an identical copy of it and an unrelated picture, with the user's permission stored:
selects "nav.photos", presses "photos.analyzeButton", waits for an enabled "photos.delete" (the copy is
preselected) and presses it, confirms with "photos.confirmDelete", then checks from outside that the copy is
in the home's Trash (by trash-list's reckoning), that the original and the other picture stayed, and that the
history holds one record naming the copy's path.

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
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, end_problem, fail,
    history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem, wait_for_history_records,
    write_preferences)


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

            driver.press_when_showing(frame, "photos.analyzeButton", 60)
            driver.press_when_showing(frame, "photos.delete", 120, enabled=True)
            press_in_active_window(driver, application, "photos.confirmDelete")
            records = wait_for_history_records(session, 1)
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
