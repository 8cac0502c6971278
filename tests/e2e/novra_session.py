"""A throwaway desktop session for driving the real application: an X server (Xvfb), a small window
manager with a tray, a private session bus with the accessibility bus behind it, and a fixture home.
Everything started here is ended when the session closes, whatever happened."""

import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77  # the return code CTest reads as "skipped"

# What every drive of the main window starts with: onboarding done, the English texts.
PREFERENCES = {"onboarding.completed": True, "com.novra.languageOverride": "en"}


def fail(message, session=None):
    """Prints why a drive failed, with novra's output when a session ran it; returns the failing status."""
    print("FAIL: " + message)
    if session is not None:
        for name, process in session.processes:
            if name == "novra" and process.poll() is not None:
                status = process.returncode
                how = f"signal {signal.Signals(-status).name}" if status < 0 else f"status {status}"
                print(f"novra (process {process.pid}) had ended with {how}")
        log = session.novra_log()
        if log:
            print("--- novra's output ---\n" + log)
    return 1


def preflight(usage, tools):
    """The novra binary named on the command line and the status to end with now, if any: usage (2) for a
    wrong command line, SKIP without an X server to run on, failure when one of `tools` is missing."""
    if len(sys.argv) != 2:
        print(usage)
        return None, 2
    if not shutil.which("Xvfb"):
        print("SKIP: Xvfb is not installed")
        return None, SKIP
    for tool in tools:
        if not shutil.which(tool):
            return None, fail(f"{tool} is not installed (scripts/packages/*.list)")
    return os.path.abspath(sys.argv[1]), None


def load_pyatspi(session):
    """Joins the session's display and bus, then loads the accessibility library; None when it is missing."""
    os.environ["DISPLAY"] = session.env["DISPLAY"]
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    try:
        import pyatspi
    except ImportError:
        return None
    return pyatspi


def active_main_frame(driver, pyatspi):
    """Waits until novra is on the accessibility bus with its main window active; returns both."""
    application = wait_until(driver.application, 60, what="novra on the accessibility bus")
    frame = wait_until(lambda: driver.main_frame(application), 30, what="the main window")
    wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
    return application, frame


class SessionError(RuntimeError):
    pass


class AccessibilityDriver:
    """Reads the application's tree over the bus; touches only what a person could."""

    PRESS_ACTIONS = ("press", "click", "activate")

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.desktop = pyatspi.Registry.getDesktop(0)

    def application(self):
        """Novra's application on the bus; None while it is not there. An application that has just left the
        bus (a second novra that handed over its link) is passed over."""
        for index in range(self.desktop.childCount):
            try:
                child = self.desktop.getChildAtIndex(index)
                if child is not None and child.name == "Novra":
                    return child
            except Exception as error:
                if getattr(error, "domain", None) != "atspi_error":
                    raise
        return None

    def main_frame(self, application):
        for index in range(application.childCount):
            child = application.getChildAtIndex(index)
            if child is not None and child.description == "main":
                return child
        return None

    def find(self, root, identifier):
        """The element below `root` called `identifier`; an element that goes away while it is read (a
        page replaced) is passed over."""
        if root is None:
            return None
        try:
            if root.description == identifier:
                return root
            children = [root.getChildAtIndex(index) for index in range(root.childCount)]
        except Exception as error:
            if element_gone(error):  # an element gone while walking: skip it
                return None
            raise
        for child in children:
            found = self.find(child, identifier)
            if found is not None:
                return found
        return None

    def has(self, accessible, state):
        return state in accessible.getState().getStates()

    def showing(self, root, identifier):
        """The control below `root` called `identifier` when it shows; None otherwise."""
        control = self.find(root, identifier)
        if control is not None and self.has(control, self.pyatspi.STATE_SHOWING):
            return control
        return None

    def select_row(self, frame, identifier, timeout=30):
        """Adds a list row of the window `frame` to its list's selection, as a screen reader's selection
        command does: once the row shows and `frame` is the active window, as a person needs."""
        row = wait_until(lambda: self.showing(frame, identifier), timeout, what=f"the row {identifier} to show")
        wait_until(lambda: self.has(frame, self.pyatspi.STATE_ACTIVE), timeout,
                   what=f"the window of the row {identifier} to be active")
        table = row.parent.queryTable()
        if not table.addRowSelection(table.getRowAtIndex(row.getIndexInParent())):
            raise SessionError(f"the row {identifier} could not be selected")
        return row

    def open_section(self, frame, identifier, title):
        """Selects the sidebar row `identifier` and waits until the window's title is the section's."""
        row = self.select_row(frame, identifier)
        wait_until(lambda: self.title(frame) == title, 20, what=f"the title {title!r}")
        return row

    def press_when_showing(self, root, identifier, timeout, enabled=False):
        """Presses the control below `root` once it shows (and takes presses, if `enabled`); returns it."""
        what = f"an enabled {identifier}" if enabled else identifier
        control = wait_until(control_showing(self, root, identifier, enabled), timeout, what=what)
        self.press(control, identifier)
        return control

    def title(self, frame):
        frame.clearCache()
        return frame.name

    def press(self, control, identifier):
        """Presses a button through its action, as a screen reader does; only one a person could press.
        A control that takes the focus gets it first, as a person's keyboard would be on it, so the step
        leaves the focus where pressing it from the keyboard would."""
        if not self.has(control, self.pyatspi.STATE_SHOWING):
            raise SessionError(f"{identifier} is not showing")
        if not self.has(control, self.pyatspi.STATE_SENSITIVE):
            raise SessionError(f"{identifier} is not enabled")
        if self.has(control, self.pyatspi.STATE_FOCUSABLE) and self.has(window_of(control),
                                                                         self.pyatspi.STATE_ACTIVE):
            try:
                control.queryComponent().grabFocus()
                wait_until(lambda: self.has(control, self.pyatspi.STATE_FOCUSED), 5,
                           what=f"the keyboard focus on {identifier}")
            except (NotImplementedError, SessionError):
                pass  # pressed as it is; the step's focus check says where the focus went
        action = control.queryAction()
        for index in range(action.nActions):
            if action.getName(index).lower() in self.PRESS_ACTIONS:
                if not action.doAction(index):
                    raise SessionError(f"{identifier} did not take the press")
                return
        raise SessionError(f"{identifier} offers no press action")


def element_gone(error):
    """Whether `error` says an element went away while it was read (a page replaced, a row removed): the
    accessibility library's own error, which a reader passes over and reads again. Raises SessionError
    when it says the application itself is gone: nothing is left to read, and its end is the failure."""
    if getattr(error, "domain", None) != "atspi_error":
        return False
    if "application no longer exists" in str(error):
        raise SessionError("novra left the accessibility bus while it was read: it ended") from error
    return True


def children_of(node):
    """The children of `node`; none when it goes away while they are read."""
    try:
        return [node.getChildAtIndex(index) for index in range(node.childCount)]
    except Exception as error:
        if element_gone(error):
            return []
        raise


def find_where(root, accepts):
    """The first element at or below `root`, depth first in the tree's order, that `accepts`; an element
    that goes away while it is read is passed over."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            if accepts(node):
                return node
        except Exception as error:
            if element_gone(error):
                continue
            raise
        stack.extend(reversed(children_of(node)))
    return None


def walk_elements(root, visit, limit=3000):
    """Walks the elements at and below `root`, depth first in the tree's order, at most `limit` of them (a
    long list is sampled, not read whole): `visit(element)` reads what it needs and answers whether to go
    on into the element's children. An element that goes away while it is read is passed over."""
    stack, walked = [root], 0
    while stack and walked < limit:
        node = stack.pop()
        walked += 1
        if node is None:
            continue
        try:
            enter = visit(node)
        except Exception as error:
            if element_gone(error):
                continue
            raise
        if enter:
            stack.extend(reversed(children_of(node)))


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    """Asks `predicate` until it answers something true, and returns that; an element that goes away while
    the predicate reads it counts as not yet. Raises SessionError after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception as error:
            if not element_gone(error):
                raise
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise SessionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class NovraSession:
    def __init__(self, novra, preferences=None):
        self.novra = novra
        self.preferences = preferences or {}
        self.processes = []  # (name, Popen), ended in reverse order
        self.folder = None
        self.env = None

    # -- setting up -------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self.folder = tempfile.mkdtemp(prefix="novra-e2e-")
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        config = os.path.join(home, ".config")
        for path in (home, config, os.path.join(home, ".local", "share"), os.path.join(home, ".cache")):
            os.makedirs(path, exist_ok=True)
        os.makedirs(runtime, mode=0o700)
        os.chmod(runtime, 0o700)
        os.makedirs(os.path.join(config, "novra"), mode=0o700)
        with open(os.path.join(config, "novra", "standard.json"), "w") as stream:
            json.dump(self.preferences, stream)

        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "USER": os.environ.get("USER", "root"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": config,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
        }
        self.env = env
        env["DISPLAY"] = self._start_x_server()
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
        self._start_window_manager()

    def _start_x_server(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, env=self.env)
        self.processes.append(("Xvfb", xvfb))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or xvfb.poll() is not None:
                raise SessionError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise SessionError("Xvfb did not report its display")
            number += chunk
        os.close(read_end)
        return ":" + number.decode().strip()

    def _start_session_bus(self):
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True, env=self.env)
        self.processes.append(("dbus-daemon", bus))
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise SessionError("dbus-daemon did not start")
        return address

    def _start_window_manager(self):
        if not shutil.which("jwm"):
            return  # windows still show; none becomes active
        jwm = subprocess.Popen(["jwm"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True, env=self.env)
        self.processes.append(("jwm", jwm))

    # -- the application --------------------------------------------------------------------------

    def app_env(self):
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "NOVRA_EXPOSE_IDENTIFIERS": "1",
            "QT_ACCESSIBILITY": "1",
        })
        return env

    def start_novra(self, *arguments):
        log = open(os.path.join(self.folder, "novra.log"), "ab")
        novra = subprocess.Popen([self.novra, *arguments], stdout=log, stderr=log,
                                 start_new_session=True, env=self.app_env())
        self.processes.append(("novra", novra))
        return novra

    def run_novra(self, *arguments, timeout=30):
        """Runs a short-lived novra (a second instance) to its end; returns (exit code, output)."""
        result = subprocess.run([self.novra, *arguments], capture_output=True, timeout=timeout,
                                env=self.app_env())
        return result.returncode, (result.stdout + result.stderr).decode(errors="replace")

    def novra_log(self):
        try:
            with open(os.path.join(self.folder, "novra.log"), errors="replace") as stream:
                return stream.read()
        except OSError:
            return ""

    # -- ending -----------------------------------------------------------------------------------

    def close(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait(timeout=10)
            else:
                # What the process activated (the accessibility bus) may still run in its group.
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    pass
            if process.stdout:
                process.stdout.close()
        self.processes.clear()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None


# -- steps the drives of the screens share ------------------------------------------------------------


def write_file(path, content):
    """Writes `content` (bytes, or a size for that many bytes of filler) to `path`, making its folders."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as stream:
        stream.write(b"x" * content if isinstance(content, int) else content)


def start_entry_program(session, program, ignore_sigterm=False):
    """A copy of sleep at `program` that a desktop entry names (Sleeper), and a plain copy beside it that
    none names; both run for ten minutes. The desktop's own folders are left out of XDG_DATA_DIRS, so
    only the fixture's entries name programs. With `ignore_sigterm` the entry's program ignores SIGTERM,
    so only a SIGKILL ends it."""
    data_dirs = os.path.join(session.folder, "share")
    os.makedirs(os.path.join(data_dirs, "applications"))
    session.env["XDG_DATA_DIRS"] = data_dirs
    os.makedirs(os.path.dirname(program))
    shutil.copy("/bin/sleep", program)
    entries = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    os.makedirs(entries, exist_ok=True)
    with open(os.path.join(entries, "org.example.Sleeper.desktop"), "w") as stream:
        stream.write(f"[Desktop Entry]\nType=Application\nName=Sleeper\nExec={program} 600\n")
    plain = os.path.join(session.folder, "plain", "sleep")
    os.makedirs(os.path.dirname(plain))
    shutil.copy("/bin/sleep", plain)
    ignore = (lambda: signal.signal(signal.SIGTERM, signal.SIG_IGN)) if ignore_sigterm else None
    return subprocess.Popen([program, "600"], preexec_fn=ignore), subprocess.Popen([plain, "600"])


def write_preferences(session, preferences):
    """Replaces the fixture home's standard preferences before novra starts."""
    with open(os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "standard.json"), "w") as stream:
        json.dump(preferences, stream)


def control_showing(driver, root, identifier, enabled=False):
    """A predicate for wait_until: the control below `root` once it shows (and takes presses, if `enabled`)."""
    def control():
        found = driver.showing(root, identifier)
        if found is None:
            return None
        if enabled and not driver.has(found, driver.pyatspi.STATE_SENSITIVE):
            return None
        return found
    return control


def control_in_active_window(driver, application, identifier):
    """A predicate for wait_until: the control of one of novra's windows (a sheet or a confirmation is a
    window of its own) once it shows, takes presses and its window is the active one."""
    def control():
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if window is None or not driver.has(window, driver.pyatspi.STATE_ACTIVE):
                continue
            found = control_showing(driver, window, identifier, enabled=True)()
            if found is not None:
                return found
        return None
    return control


def press_in_active_window(driver, application, identifier, timeout=30):
    """Presses a control of the active window (a confirmation's button) once a person could."""
    control = wait_until(control_in_active_window(driver, application, identifier), timeout,
                         what=f"{identifier} in an active window")
    driver.press(control, identifier)


def history_records(session):
    """(path, outcome, session) of every record in novra's history; none while it has no store yet."""
    import sqlite3
    path = os.path.join(session.env["XDG_DATA_HOME"], "novra", "history.sqlite3")
    if not os.path.exists(path):
        return []
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as connection:
        return connection.execute("SELECT path, outcome, sessionID FROM activity_record").fetchall()


def wait_for_history_records(session, count, timeout=60):
    """The history's records once there are at least `count`."""
    return wait_until(lambda: len(history_records(session)) >= count and history_records(session), timeout,
                      what=f"{count} history record(s)")


def history_problem(records, moved, outcome="trashed"):
    """What is wrong with `records` after a run that moved exactly the paths `moved` to the Trash, one
    record each, under one session; None when nothing is."""
    if sorted(path for path, _, _ in records) != sorted(moved):
        return f"the history holds {records}, not one record for each of {sorted(moved)}"
    if {kind for _, kind, _ in records} != {outcome}:
        return f"the history's outcomes are {records}, not all {outcome!r}"
    if len({session_id for _, _, session_id in records}) != 1:
        return f"the records are not of one session: {records}"
    return None


def trash_listed(session):
    """The original paths of what the home's Trash holds, by trash-list's reckoning (so restorable)."""
    run = subprocess.run(["trash-list"], capture_output=True, env=dict(session.env), timeout=30)
    if run.returncode != 0:
        raise SessionError("trash-list failed: " + run.stderr.decode(errors="replace"))
    # "YYYY-MM-DD hh:mm:ss <original path>"
    return {line[20:] for line in run.stdout.decode().splitlines() if len(line) > 20}


def trash_problem(session, moved, kept=()):
    """What is wrong with the fixture home after the paths `moved` went to its Trash and `kept` stayed;
    None when nothing is."""
    try:
        listed = trash_listed(session)
    except SessionError as error:
        return str(error)
    if listed != set(moved):
        return f"trash-list shows {sorted(listed)}, not {sorted(moved)}"
    for path in moved:
        if os.path.lexists(path):
            return f"{path} is still in place"
    for path in kept:
        if not os.path.lexists(path):
            return f"{path}, which was to stay, was removed"
    return None


def end_problem(process):
    """Ends novra with SIGTERM, as the session's end does; what went wrong, or None when it ended cleanly."""
    process.terminate()
    try:
        status = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        return "novra did not end on SIGTERM"
    if status != 0:
        return f"novra ended on SIGTERM with status {status}"
    return None


def xdotool(session, *arguments, check=True):
    """Runs xdotool on the session's display; its output. A failure raises when `check`, else the output
    is empty (a search that finds nothing fails)."""
    run = subprocess.run(["xdotool", *arguments], capture_output=True, env=session.env, timeout=30)
    if check and run.returncode != 0:
        raise SessionError("xdotool " + " ".join(arguments) + " failed: " + run.stderr.decode(errors="replace"))
    return run.stdout.decode()


def snapshot_updated_at(session):
    """The updatedAt of the live widget snapshot in the group preferences; None before the first one."""
    path = os.path.join(session.env["XDG_CONFIG_HOME"], "novra", "group.veltrano.Novra.json")
    try:
        with open(path) as stream:
            stored = json.load(stream).get("com.novra.widgetSnapshot")
        return json.loads(base64.b64decode(stored["$data"]))["updatedAt"]
    except (OSError, ValueError, KeyError, TypeError):
        return None


def watch_updates(session, seconds):
    """The distinct updatedAt values of the widget snapshot seen over `seconds`."""
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = snapshot_updated_at(session)
        if value is not None and (not seen or seen[-1] != value):
            seen.append(value)
        time.sleep(0.1)
    return seen


def keys(session, *names):
    """Types the keys `names` (xdotool's key names: "Tab", "ctrl+a", "Return", "space") into the window
    that has the keyboard focus, as a person at the keyboard does."""
    for name in names:
        xdotool(session, "key", "--clearmodifiers", name)
        time.sleep(0.05)


ITEM_ROLES = ("list item", "table cell", "tree item")


def focused(driver, root):
    """The control below `root` that has the keyboard focus; None when none has it. An item of a list
    counts only while its list has the focus: a list keeps reporting its current item as focused after
    the focus has left it."""
    if root is None:
        return None
    try:
        if driver.has(root, driver.pyatspi.STATE_FOCUSED):
            if root.getRoleName() not in ITEM_ROLES or \
                    (root.parent is not None and driver.has(root.parent, driver.pyatspi.STATE_FOCUSED)):
                return root
        children = [root.getChildAtIndex(index) for index in range(root.childCount)]
    except Exception:  # an element gone while it is read (a row replaced): passed over
        return None
    for child in children:
        found = focused(driver, child)
        if found is not None:
            return found
    return None


def wait_for_focus(driver, root, identifier, timeout=20):
    """Waits until the control `identifier` below `root` has the keyboard focus; returns it."""
    def control():
        found = focused(driver, root)
        return found if found is not None and found.description.split("\n")[0] == identifier else None
    return wait_until(control, timeout, what=f"the keyboard focus on {identifier}")


# Roles a person acts on: each of these, when it shows, needs a name a screen reader can say.
USABLE_ROLES = ("push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
                "password text", "spin button", "slider", "link", "page tab", "menu item", "list item",
                "table cell", "tree item", "check menu item", "radio menu item")
# Containers a person moves into with the keyboard: each of these, when it takes focus, needs a name too.
FOCUSABLE_CONTAINER_ROLES = ("list", "list box", "table", "tree", "tree table", "page tab list", "scroll pane")


def unnamed_controls(driver, root, limit=2000):
    """The controls below `root` that show, can be used (enabled and focusable, or offering an action) and
    have no name, and the lists and tables that take focus without a name: a list of "role (identifier)"
    strings, empty when every one is named. Walks at most `limit` elements (walk_elements)."""
    found = []

    def visit(node):
        problem, showing = _unnamed_problem(driver.pyatspi, node)
        if problem:
            found.append(problem)
        return showing
    walk_elements(root, visit, limit)
    return found


def shared_names(driver, root, limit=2000):
    """The names that two or more usable controls below `root` share while they show (controls a person
    could not tell apart by ear): a list of "name ×count (identifiers)" strings, empty when every name is
    its own. Walks at most `limit` elements, as unnamed_controls does."""
    pyatspi = driver.pyatspi
    named = {}

    def visit(node):
        states = node.getState().getStates()
        if pyatspi.STATE_SHOWING not in states:
            return False
        role = node.getRoleName()
        name = (node.name or "").strip()
        if name and role in USABLE_ROLES and _usable(pyatspi, node, states):
            named.setdefault(name, []).append((node.description or "").split("\n")[0] or role)
        return True
    walk_elements(root, visit, limit)
    return [f"{name!r} ×{len(ids)} ({', '.join(sorted(ids))})" for name, ids in sorted(named.items()) if len(ids) > 1]


def _usable(pyatspi, node, states):
    """Whether a person can use `node`: it takes the focus or offers an action."""
    if pyatspi.STATE_FOCUSABLE in states:
        return True
    try:
        return node.queryAction().nActions > 0
    except NotImplementedError:
        return False


def _unnamed_problem(pyatspi, node):
    """What is wrong with `node` for unnamed_controls (None when nothing), and whether it shows."""
    states = node.getState().getStates()
    if pyatspi.STATE_SHOWING not in states:
        return None, False
    role = node.getRoleName()
    usable = _usable(pyatspi, node, states)
    named = bool((node.name or "").strip())
    focusable_container = role in FOCUSABLE_CONTAINER_ROLES and pyatspi.STATE_FOCUSABLE in states
    problem = None
    if not named and ((role in USABLE_ROLES and usable) or focusable_container):
        problem = f"{role} ({(node.description or '').split(chr(10))[0] or 'no identifier'})"
    return problem, True


def focus_on(driver, root, identifier):
    """The control `identifier` below `root` when it has the keyboard focus; None otherwise. (Looked up by
    its identifier: another element may still report a focus it has lost.)"""
    control = driver.find(root, identifier)
    return control if control is not None and driver.has(control, driver.pyatspi.STATE_FOCUSED) else None


def tab_to(session, driver, root, identifier, presses=30):
    """Presses Tab until the control `identifier` below `root` has the keyboard focus; returns it."""
    for _ in range(presses):
        found = focus_on(driver, root, identifier)
        if found is not None:
            return found
        keys(session, "Tab")
    return wait_until(lambda: focus_on(driver, root, identifier), 2, what=f"the keyboard focus on {identifier}")


def innermost_focused(driver, control, limit=200):
    """The innermost control with the keyboard focus at or below `control`, list rows left aside: a
    container whose focus goes on to a control inside it (a tab widget to its tab bar) reads as focused
    too, and the control inside is what has it."""
    while control is not None:
        try:
            inner = next((child for child in (control.getChildAtIndex(index)
                                              for index in range(min(control.childCount, limit)))
                          if child is not None and child.getRoleName() not in ITEM_ROLES
                          and driver.has(child, driver.pyatspi.STATE_FOCUSED)), None)
        except Exception:  # an element gone while it is read
            return control
        if inner is None:
            return control
        control = inner
    return control


def focused_item(driver, control, limit=2000):
    """The current item of the list `control` while the list has the focus (what a screen reader says),
    else `control` itself."""
    try:
        if control is None or control.getRoleName() not in FOCUSABLE_CONTAINER_ROLES:
            return control
        for index in range(min(control.childCount, limit)):
            child = control.getChildAtIndex(index)
            if child is not None and driver.has(child, driver.pyatspi.STATE_FOCUSED):
                return child
    except Exception:  # an element gone while it is read
        pass
    return control


def focused_row(driver, root):
    """A row that says it has the keyboard focus in a list that gives the focus to its current row alone
    (the list itself then says it has none); None when there is none. Only asked when no other control
    has the focus. The sidebar is passed over: its list keeps calling its current row focused after the
    focus has left it (it counts when the list itself has the focus)."""
    if root is None:
        return None
    try:
        if (root.description or "").split("\n")[0] in ("sidebar", "nav.list"):
            return None
        states = root.getState().getStates()
        if driver.pyatspi.STATE_SHOWING not in states and root.getRoleName() != "frame":
            return None
        if driver.pyatspi.STATE_FOCUSED in states and root.getRoleName() in ITEM_ROLES:
            return root
        children = [root.getChildAtIndex(index) for index in range(root.childCount)]
    except Exception:  # an element gone while it is read
        return None
    for child in children:
        found = focused_row(driver, child)
        if found is not None:
            return found
    return None


def _ancestor_identifiers(element):
    """The identifiers of `element` and of everything above it, nearest first."""
    found = []
    while element is not None:
        try:
            found.append((element.description or "").split("\n")[0])
            element = element.parent
        except Exception:  # an element gone while walking
            break
    return found


def focus_problem(driver, root, page=None, on=None, sidebar=False):
    """What is wrong with where the keyboard focus is below `root` after a step; None when nothing: it is
    on a named control, inside the element `page` when given (the screen's page), on the control `on`
    when given, and not in the sidebar unless `sidebar` (the step was taken there)."""
    control = focused_item(driver, innermost_focused(driver, focused(driver, root))) or focused_row(driver, root)
    if control is None:
        return "the keyboard focus is on nothing"
    try:
        control.clearCache()
        name, role = (control.name or "").strip(), control.getRoleName()
    except Exception:  # the element went while it was read
        return "the keyboard focus is on an element that went away"
    above = _ancestor_identifiers(control)
    where = f"{role} {name!r} ({above[0] or 'no identifier'})"
    if not name:
        return f"the keyboard focus is on an unnamed {role} ({above[0] or 'no identifier'})"
    if not sidebar and ("sidebar" in above or any(identifier.startswith("nav.") for identifier in above)):
        return f"the keyboard focus is on the sidebar: {where}"
    if page is not None and page not in above:
        return f"the keyboard focus is not on {page}: {where}"
    if on is not None and on not in above[:2]:
        return f"the keyboard focus is not on {on}: {where}"
    return None


def expect_focus(driver, root, step, page=None, on=None, sidebar=False, timeout=10):
    """Waits until the keyboard focus is where the step `step` should leave it (see focus_problem);
    raises saying where it is when it does not get there; returns the focused element."""
    deadline = time.monotonic() + timeout
    while True:
        problem = focus_problem(driver, root, page, on, sidebar)
        if problem is None:
            return focused_item(driver, innermost_focused(driver, focused(driver, root))) or \
                focused_row(driver, root)
        if time.monotonic() > deadline:
            raise SessionError(f"after {step}: {problem} ({focus_report(driver, root)})")
        time.sleep(0.2)


def focus_report(driver, root, limit=3000):
    """Where a walk of the whole tree below `root` finds the focus, for a failure's message: each element
    that says it has the keyboard focus, shown or not, and whether the window is the active one."""
    pyatspi = driver.pyatspi
    found = []

    def visit(node):
        states = node.getState().getStates()
        if pyatspi.STATE_FOCUSED in states:
            shown = "shown" if pyatspi.STATE_SHOWING in states else "not shown"
            found.append(f"{node.getRoleName()} {(node.name or '').strip()!r} "
                         f"({(node.description or '').split(chr(10))[0] or 'no identifier'}, {shown})")
        return True
    walk_elements(root, visit, limit)
    try:
        active = "active" if driver.has(window_of(root), pyatspi.STATE_ACTIVE) else "not active"
    except Exception as error:
        if not element_gone(error):
            raise
        active = "gone"
    return f"the window is {active}; elements saying they have the focus: {found or 'none'}"


def expect_all_named(driver, root, page):
    """Raises unless every usable control of `page` (below `root`) that shows has a name."""
    missing = unnamed_controls(driver, root)
    if missing:
        raise SessionError(f"controls without a name on {page}: {missing}")


# The marks that keep a figure or a name in its own direction inside a sentence; a reader passes over them.
ISOLATION_MARKS = dict.fromkeys(map(ord, "\u2066\u2067\u2068\u2069"))


def shown_texts(driver, root, limit=3000):
    """What a screen reader finds to read below `root`: the names of the elements that show, in the
    tree's order, isolation marks left out. Walks at most `limit` elements (walk_elements)."""
    texts = []

    def visit(node):
        if not driver.has(node, driver.pyatspi.STATE_SHOWING):
            return False
        if node.name and node.name.strip():
            texts.append(node.name.translate(ISOLATION_MARKS).strip())
        return True
    walk_elements(root, visit, limit)
    return texts


def expect_text(driver, root, step, *parts, timeout=30):
    """Waits until one text shown below `root` holds every one of `parts`, each starting a word (a
    sentence saying what a step did: "2 items" and "moved to the Trash", where "12 items" is not "2
    items"); raises saying what shows when none does; returns that text."""
    patterns = [re.compile(r"(?<!\w)" + re.escape(part)) for part in parts]

    def holding():
        return next((text for text in shown_texts(driver, root)
                     if all(pattern.search(text) for pattern in patterns)), None)
    try:
        return wait_until(holding, timeout, interval=0.3, what=f"the text after {step}")
    except SessionError:
        raise SessionError(f"after {step} no text shown says {list(parts)}; it reads {shown_texts(driver, root)}")


def count_phrase(count, noun="item"):
    """"1 item", "3 items": how the interface counts in English."""
    return f"{count} {noun}" if count == 1 else f"{count} {noun}s"


def window_of(control):
    """The window (a child of the application) that holds `control`."""
    while control.parent is not None and control.parent.getRoleName() != "application":
        control = control.parent
    return control
