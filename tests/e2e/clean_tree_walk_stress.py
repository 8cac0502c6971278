#!/usr/bin/python3
"""Drives the Clean screen of the real novra while two other processes walk its whole accessibility tree
without pause, as screen readers reading everything do: each round fills the fixture home with a few
thousand cache entries (a few hundred review rows), scans, opens the review of every path, moves the
marked items to the Trash, confirms and switches through several sidebar sections back to Clean, whose
New Scan starts the next round. Rows of the painted lists are made, replaced and dropped under the
walkers' hands the whole time; novra must stay up through every round and end cleanly.

Usage: clean_tree_walk_stress.py NOVRA_BINARY
       clean_tree_walk_stress.py --walk SECONDS   (the walker; started by the drive itself)
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_showing, end_problem,
    fail, preflight, press_in_active_window, wait_until, write_file, write_preferences)

ROUNDS = 3
SECTIONS = [("nav.duplicates", "Duplicates"), ("nav.photos", "Photos"), ("nav.analyze", "Analyze"),
            ("nav.clean", "Clean")]
# Cache folders in ~/.cache, each with a few files: a few thousand entries, a few hundred review rows.
CACHE_FOLDERS = 400
FILES_PER_FOLDER = 8
WALKERS = 2  # screen readers walking at once, each in a process of its own


def fill_home(home):
    """The home's junk: old cache folders with small files (made again after each move)."""
    old = time.time() - 200 * 86400
    cache = os.path.join(home, ".cache")
    for folder in range(CACHE_FOLDERS):
        path = os.path.join(cache, f"app-{folder:03d}")
        for entry in range(FILES_PER_FOLDER):
            write_file(os.path.join(path, f"part-{entry:02d}.bin"), 2_000)
    for folder, folders, files in os.walk(cache, topdown=False):
        for name in folders + files:
            os.utime(os.path.join(folder, name), (old, old), follow_symlinks=False)


# -- the walker ---------------------------------------------------------------------------------------


STOP = []  # set when the drive ends the walker


def walk(node, depth=0):
    """Reads every element below `node` as a screen reader does (never Properties.GetAll); an element
    that goes away while it is read is passed over. The number of elements read."""
    if node is None or depth > 60 or STOP:
        return 0
    try:
        node.name, node.description, node.getRole(), node.getState().getStates()
        try:
            node.getIndexInParent()
        except Exception:
            pass
        count = node.childCount
        children = [node.getChildAtIndex(index) for index in range(count)]
    except Exception:
        return 0
    return 1 + sum(walk(child, depth + 1) for child in children)


def walker(seconds):
    """Walks novra's tree again and again for `seconds`; prints how many walks and elements."""
    try:
        import pyatspi
    except ImportError:
        return 1
    signal.signal(signal.SIGTERM, lambda *_: STOP.append(True))
    driver = AccessibilityDriver(pyatspi)
    walks = elements = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not STOP:
        try:
            application = driver.application()
            if application is None:
                time.sleep(0.05)
                continue
            application.clearCache()
            elements += walk(application)
            walks += 1
        except Exception:
            time.sleep(0.01)
    print(f"walker: {walks} walks, {elements} elements read", flush=True)
    return 0


# -- the drive ----------------------------------------------------------------------------------------


def alive(novra, what):
    if novra.poll() is not None:
        raise SessionError(f"novra ended ({novra.returncode}) {what}")


def round_trip(driver, application, frame, novra, home, number):
    """One round: scan (the landing's Scan, then the result's New Scan), review everything, move to the
    Trash, switch through the sections back to Clean's result."""
    fill_home(home)
    driver.press_when_showing(frame, "clean.scanButton" if number == 1 else "clean.newScan", 60)
    wait_until(control_showing(driver, frame, "clean.reviewAll", enabled=True), 120,
               what=f"the review offer of round {number}")
    alive(novra, f"after the scan of round {number}")
    driver.press_when_showing(frame, "clean.reviewAll", 30, enabled=True)
    driver.press_when_showing(frame, "clean.moveToTrash", 120, enabled=True)
    alive(novra, f"after opening the review of round {number}")
    press_in_active_window(driver, application, "clean.confirmMove", timeout=60)
    wait_until(lambda: driver.showing(frame, "clean.newScan"), 120, what=f"the result of round {number}")
    alive(novra, f"after the move of round {number}")
    for identifier, title in SECTIONS:
        driver.open_section(frame, identifier, title)
        alive(novra, f"after opening {title} in round {number}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--walk":
        return walker(float(sys.argv[2]))
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        write_preferences(session, PREFERENCES)
        os.environ["DISPLAY"] = session.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        try:
            import pyatspi
        except ImportError:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        walking = None
        rounds = 0
        try:
            application, frame = active_main_frame(driver, pyatspi)
            wait_until(lambda: driver.showing(frame, "clean.scanButton"), 60, what="the landing")
            walking = [subprocess.Popen([sys.executable, os.path.abspath(__file__), "--walk", "600"],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=dict(os.environ))
                       for _ in range(WALKERS)]
            for number in range(1, ROUNDS + 1):
                round_trip(driver, application, frame, first, home, number)
                rounds += 1
            alive(first, "after the last round")
        except SessionError as error:
            return fail(f"{error} ({rounds} round(s) done)", session)
        finally:
            for walker_process in walking or []:
                walker_process.terminate()
                output = walker_process.communicate(timeout=30)[0].decode(errors="replace").strip()
                if output:
                    print(output)

        problem = end_problem(first)
        if problem:
            return fail(problem, session)
    print(f"PASS: {rounds} rounds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
