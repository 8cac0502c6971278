#!/usr/bin/python3
"""Drives the screens of the real novra that scan, review and move while other processes read its whole
accessibility tree without pause, as screen readers do: two walk every element again and again, one
listens to every event novra sends and reads the element each is about. Each round fills the fixture home
again and goes through the screens in the smallest window, switching sections between them with the
pointer resting on a part of the page (a spot further on each time): Clean scans, opens the review of
every path, moves the marked items to the Trash and confirms; Photos analyses and deletes the copy it
preselects; Duplicates and Projects scan when they offer it and move what they mark; Analyze reads the
home again, then leaves and comes back a few times with the pointer on a part of the home's region (a
part that answers the pointer, hidden under it). Pages are rebuilt, rows of the painted lists made,
replaced and dropped under the readers' hands, and the parts under the pointer hidden, the whole time;
novra must stay up through every round and end cleanly.

The fixture is small enough for a few rounds in a couple of minutes; NOVRA_STRESS_FIRST_ROUND (1) and
NOVRA_STRESS_ROUNDS (5) choose which rounds one run takes, so the rounds can be shared among runs side by
side (each round puts the pointer on its own spot). For a manual run at a larger scale:
NOVRA_STRESS_CACHE_FOLDERS (Clean's cache folders of 8 files each, 400)
and NOVRA_STRESS_HOME (a home made by bench/make-home.sh, linked into the fixture home before each round
instead of the cache folders).

Usage: tree_walk_stress.py NOVRA_BINARY
       tree_walk_stress.py --walk SECONDS | --listen SECONDS   (the readers; started by the drive itself)
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    control_showing, end_problem, fail, preflight, press_in_active_window, wait_until, write_file,
    write_preferences, xdotool)
from photos_accessibility import write_png  # noqa: E402

FIRST_ROUND = int(os.environ.get("NOVRA_STRESS_FIRST_ROUND", "1"))
ROUNDS = int(os.environ.get("NOVRA_STRESS_ROUNDS", "5"))
# Cache folders in ~/.cache, each with a few files: a few thousand entries, a few hundred review rows.
CACHE_FOLDERS = int(os.environ.get("NOVRA_STRESS_CACHE_FOLDERS", "400"))
FILES_PER_FOLDER = 8
BIG_HOME = os.environ.get("NOVRA_STRESS_HOME")
WALKERS = 2  # screen readers walking at once, each in a process of its own
OLD = time.time() - 200 * 86400


def fill_home(home, number):
    """The home's findings for round `number` (made again after each round's moves): old cache folders
    (or the big home's entries), copies of a document, build folders of projects and a copied picture."""
    if BIG_HOME:
        subprocess.run(["cp", "-al", "--remove-destination", BIG_HOME + "/.", home], check=True)
    else:
        cache = os.path.join(home, ".cache")
        for folder in range(CACHE_FOLDERS):
            for entry in range(FILES_PER_FOLDER):
                write_file(os.path.join(cache, f"app-{folder:03d}", f"part-{entry:02d}.bin"), 2_000)
        for folder, folders, files in os.walk(cache, topdown=False):
            for name in folders + files:
                os.utime(os.path.join(folder, name), (OLD, OLD), follow_symlinks=False)
    for copy in range(3):
        for folder in ("Documents", "Downloads", "Desktop"):
            write_file(os.path.join(home, folder, f"minutes-{copy}.txt"), f"minutes {copy}\n".encode() * 500)
    for project in range(6):
        code = os.path.join(home, "code", f"p{project}")
        write_file(os.path.join(code, "package.json"), 2)
        write_file(os.path.join(code, "node_modules", f"lib-{number}", "index.js"), 20_000)
    original = os.path.join(home, "Pictures", "original.png")
    if not os.path.exists(original):
        os.makedirs(os.path.dirname(original), exist_ok=True)
        write_png(original, 1)
        os.utime(original, (1_600_000_000, 1_600_000_000))
    shutil.copyfile(original, os.path.join(home, "Pictures", f"copy-{number}.png"))


# -- the walker ---------------------------------------------------------------------------------------


STOP = []  # set when the drive ends the walker


def read(node):
    """Reads `node` as a screen reader does (never Properties.GetAll)."""
    node.name, node.description, node.getRole(), node.getState().getStates()
    try:
        node.getIndexInParent()
    except Exception:
        pass
    return node.childCount


def walk(node, seen, depth=0):
    """Reads every element below `node`, adding each to `seen`; an element that goes away while it is read
    is passed over. The number of elements read."""
    if node is None or depth > 60 or STOP:
        return 0
    try:
        count = read(node)
        children = [node.getChildAtIndex(index) for index in range(count)]
    except Exception:
        return 0
    seen.append(node)
    return 1 + sum(walk(child, seen, depth + 1) for child in children)


def read_again(elements):
    """Reads again the elements of an earlier walk, as a screen reader reads what it keeps (the element it
    was on, the rows it read last) after the page changed under it: the element, its parent and its first
    child. Many are gone by then; novra must answer for each."""
    for node in elements:
        if STOP:
            return
        try:
            node.clearCache()
            if read(node):
                read(node.getChildAtIndex(0))
            read(node.parent)
        except Exception:
            pass


def walker(seconds):
    """Walks novra's tree again and again for `seconds`, reading what the last walk found again before each
    walk; prints how many walks and elements."""
    try:
        import pyatspi
    except ImportError:
        return 1
    signal.signal(signal.SIGTERM, lambda *_: STOP.append(True))
    driver = AccessibilityDriver(pyatspi)
    walks = elements = 0
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not STOP:
        try:
            application = driver.application()
            if application is None:
                time.sleep(0.05)
                continue
            application.clearCache()
            read_again(seen[-2000:])
            seen = []
            elements += walk(application, seen)
            walks += 1
        except Exception:
            time.sleep(0.01)
    print(f"walker: {walks} walks, {elements} elements read", flush=True)
    return 0


def listener(seconds):
    """Listens to every event novra sends, as a screen reader does (which makes novra send them at all),
    and reads the element each one is about, its parent and what it says changed; for `seconds`.
    Prints how many events it heard."""
    try:
        import pyatspi
        from gi.repository import GLib
    except ImportError:
        return 1
    heard = [0]

    def hear(event):
        heard[0] += 1
        try:
            for node in (event.source, event.source.parent, event.any_data):
                if hasattr(node, "getRole"):
                    read(node)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(hear, "object:", "focus:", "window:")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    print(f"listener: {heard[0]} events heard", flush=True)
    return 0


# -- the drive ----------------------------------------------------------------------------------------


def main_window(session):
    """The X window of novra's main window: its largest visible one."""
    sized = []
    for window in xdotool(session, "search", "--onlyvisible", "--classname", "novra", check=False).split():
        fields = dict(line.split("=", 1) for line in xdotool(session, "getwindowgeometry", "--shell", window,
                                                              check=False).split() if "=" in line)
        sized.append((int(fields.get("WIDTH", "0")) * int(fields.get("HEIGHT", "0")), window))
    return max(sized)[1] if sized else None


# Where the pointer rests over the window, in turn (fractions of its width and height): a person's pointer
# lies on some part of the page while sections switch and pages are rebuilt under it.
POINTER_SPOTS = [(0.6, 0.45), (0.45, 0.6), (0.75, 0.3), (0.55, 0.75)]


class Round:
    def __init__(self, driver, application, frame, novra, number, session):
        self.driver, self.application, self.frame = driver, application, frame
        self.novra, self.number, self.session = novra, number, session
        self.spot = number

    def rest_pointer(self, part=None):
        """Moves the pointer (no click) onto `part` (an element of the page) when it shows, else onto the
        next spot of the window's page."""
        if part is not None:
            try:
                box = part.queryComponent().getExtents(self.driver.pyatspi.DESKTOP_COORDS)
                xdotool(self.session, "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        check=False)
                return
            except Exception:
                pass
        window = main_window(self.session)
        if window is None:
            return
        x, y = POINTER_SPOTS[self.spot % len(POINTER_SPOTS)]
        self.spot += 1
        xdotool(self.session, "mousemove", "--window", window, str(int(900 * x)), str(int(600 * y)), check=False)

    def alive(self, what):
        if self.novra.poll() is not None:
            raise SessionError(f"novra ended ({self.novra.returncode}) {what} in round {self.number}")

    def showing(self, identifier, enabled=True):
        return control_showing(self.driver, self.frame, identifier, enabled)()

    def press(self, identifier, timeout=60):
        self.driver.press_when_showing(self.frame, identifier, timeout, enabled=True)
        self.alive(f"after pressing {identifier}")

    def first_showing(self, identifiers, timeout, what):
        """The first of `identifiers` to show and take presses (its identifier)."""
        return wait_until(lambda: next((i for i in identifiers if self.showing(i)), None), timeout, what=what)

    def confirm(self, identifier):
        press_in_active_window(self.driver, self.application, identifier, timeout=60)
        wait_until(lambda: control_in_active_window(self.driver, self.application, identifier)() is None, 60,
                   what=f"{identifier} to close")
        self.alive(f"after {identifier}")

    def open(self, identifier, title):
        self.driver.open_section(self.frame, identifier, title)
        self.alive(f"after opening {title}")
        self.rest_pointer()

    def clean(self):
        """Scan (the landing's Scan, then the result's New Scan), review every path, move, confirm."""
        self.press(self.first_showing(("clean.scanButton", "clean.newScan", "clean.review.newScan"), 60,
                                      "a Clean scan button"))
        self.press("clean.reviewAll", 600)
        self.press("clean.moveToTrash", 600)
        self.confirm("clean.confirmMove")
        wait_until(lambda: self.showing("clean.newScan"), 900, what=f"the Clean result of round {self.number}")

    def duplicates(self):
        """Scan when the screen offers it; move the copies it preselects."""
        if self.showing("duplicates.scanButton"):
            self.press("duplicates.scanButton")
        if self.first_showing(("duplicates.moveToTrash", "duplicates.chooseFolder"), 300,
                              "the duplicates' review") == "duplicates.moveToTrash":
            self.press("duplicates.moveToTrash")
            self.confirm("duplicates.confirmMove")

    def projects(self):
        """Scan when the screen offers it; mark every build folder and move them."""
        if self.showing("projects.scanButton"):
            self.press("projects.scanButton")
            self.first_showing(("projects.list", "projects.empty"), 300, "the projects' review")
        if self.showing("projects.selectAll"):
            self.press("projects.selectAll")
            self.press("projects.moveToTrash")
            self.confirm("projects.confirmMove")

    def photos(self):
        """Analyse (again); delete the copy it preselects."""
        self.press(self.first_showing(("photos.analyzeButton", "photos.analyzeAgain"), 120, "a Photos analysis"))
        wait_until(lambda: self.showing("photos.delete"), 300, what=f"the photos' review of round {self.number}")
        self.press("photos.delete")
        self.confirm("photos.confirmDelete")

    def analyze(self):
        """Read the home again from its overview; then, a few times, the pointer rests on the home's region
        (which answers the pointer) and the section switch hides the region under it."""
        if self.first_showing(("analyze.refresh", "analyze.overview"), 120, "the analyzer") == "analyze.refresh":
            self.press("analyze.refresh")
        region = "analyze.region." + os.path.basename(self.session.env["HOME"])
        for turn in range(6):
            shown = wait_until(lambda: self.driver.showing(self.frame, region), 120, what=region)
            # On one of the region's parts (its figures, its bar), not only on the region.
            self.rest_pointer(shown.getChildAtIndex(turn % shown.childCount) if shown.childCount else shown)
            time.sleep(0.5)
            self.open("nav.clean", "Clean")
            self.open("nav.analyze", "Analyze")


# Photos before Duplicates: the copied picture is a duplicate too.
SCREENS = [("nav.clean", "Clean", Round.clean), ("nav.photos", "Photos", Round.photos),
           ("nav.duplicates", "Duplicates", Round.duplicates), ("nav.projects", "Projects", Round.projects),
           ("nav.analyze", "Analyze", Round.analyze)]


def start_readers():
    """The two walkers and the listener, each in a process of its own."""
    readers = [[sys.executable, os.path.abspath(__file__), "--walk", "3600"] for _ in range(WALKERS)]
    readers.append([sys.executable, os.path.abspath(__file__), "--listen", "3600"])
    return [subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=dict(os.environ))
            for command in readers]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--walk":
        return walker(float(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "--listen":
        return listener(float(sys.argv[2]))
    novra, status = preflight(__doc__, ("dbus-daemon",))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        write_preferences(session, {**PREFERENCES, "com.novra.photoLibraryAccess": "authorized"})
        os.environ["DISPLAY"] = session.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        try:
            import pyatspi
        except ImportError:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        readers = None
        rounds = 0
        started = time.monotonic()
        try:
            application, frame = active_main_frame(driver, pyatspi)
            wait_until(lambda: driver.showing(frame, "clean.scanButton"), 60, what="the landing")
            # The smallest window the screens are made for, so the pointer lies on their parts.
            window = main_window(session)
            if window is not None:
                xdotool(session, "windowsize", window, "900", "600", check=False)
            readers = start_readers()
            for number in range(FIRST_ROUND, FIRST_ROUND + ROUNDS):
                fill_home(home, number)
                step = Round(driver, application, frame, first, number, session)
                for identifier, title, screen in SCREENS:
                    step.open(identifier, title)
                    screen(step)
                    print(f"round {number}: {title} after {time.monotonic() - started:.0f} s", flush=True)
                rounds += 1
                print(f"round {number} done after {time.monotonic() - started:.0f} s", flush=True)
            step.open("nav.clean", "Clean")
        except Exception as error:  # a call over the bus that got no answer as well as a step not taken
            ended = f"novra ended ({first.returncode}); " if first.poll() is not None else ""
            return fail(f"{ended}{error} ({rounds} round(s) done)", session)
        finally:
            for reader in readers or []:
                reader.terminate()
                try:
                    output = reader.communicate(timeout=30)[0]
                except subprocess.TimeoutExpired:
                    reader.kill()
                    output = reader.communicate()[0]
                if output.strip():
                    print(output.decode(errors="replace").strip())

        problem = end_problem(first)
        if problem:
            return fail(problem, session)
    print(f"PASS: {rounds} rounds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
