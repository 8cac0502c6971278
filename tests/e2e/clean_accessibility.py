#!/usr/bin/python3
"""Drives the Clean screen of the real novra through the accessibility bus on a fixture home shaped like a
Linux desktop user's (browser caches, thumbnails and the pip, yarn, Go and IDE caches in ~/.cache; the
Cache, Code Cache and GPUCache folders of three chat and editor applications in ~/.config; the crash reports
and minidumps of the browsers, the mail client and an editor, the previous session's log, the browsers'
shader and GPU caches and an application's GPU cache in ~/.config, the old thumbnail folder, Java's
deployment cache and Wine's temporary folder; a package and an abandoned download in the Downloads folder
of a French desktop (~/Téléchargements, as user-dirs.dirs names it), the data a removed Flatpak left in
~/.var/app with its cache inside and an autostart entry whose program is gone; all of them 200 days old,
folders as old as what they hold; beside them browser and mail profiles, settings files (the crash reporters' own among them), the
current session's log, a keyring and documents), with
accessibility actions only (no pointer): checks that every usable control of the landing has a name,
asks to empty the Trash (one item) from the landing's card and cancels, the keyboard back on "Empty", then
empties it (the card then says the Trash is empty), presses "clean.scanButton", opens each category's review and checks that it lists its items, marked
when their risk is low and not when it is moderate, and marks the removed Flatpak's data (offered whole, its
cache inside it not offered apart); opens the review of every path, unmarks and marks
again one cache by its row's Toggle action, checks the review's controls are named, presses
"clean.moveToTrash", confirms with "clean.confirmMove" and checks the result's controls are named and
that it says how many items moved to the Trash; then
checks from outside that the low-risk items are in the home's Trash (restorable by trash-list's
reckoning), that the moderate-risk cache, the protected item and the user's own files stayed, and that
the history holds one record for each moved item under one session, with the size the item takes on disk. After each step the keyboard focus
must be on a named control of the screen (the review after the scan), never on the sidebar or nothing.

Usage: clean_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, children_of,
    control_in_active_window, control_showing, count_phrase, element_gone, end_problem, expect_focus, expect_text,
    fail, history_problem, load_pyatspi, preflight, press_in_active_window, shown_texts, trash_problem,
    unnamed_controls, wait_for_history_records, wait_until, window_of, write_file, write_preferences)


def toggle(driver, row, identifier):
    """Marks or unmarks a list row through its Toggle action, as a screen reader does."""
    action = row.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() == "toggle":
            if not action.doAction(index):
                raise SessionError(f"{identifier} did not take the toggle")
            return
    raise SessionError(f"{identifier} offers no Toggle action")


def named_everywhere(driver, frame, page):
    """Raises when a usable control of `frame` has no name."""
    unnamed = unnamed_controls(driver, frame)
    if unnamed:
        raise SessionError(f"unnamed controls on the {page}: {unnamed}")


# The junk of the fixture home: (category, path below the home, risk) of each item a scan offers.
JUNK = [
    ("user.caches", ".cache/thumbnails", "low"),
    ("user.caches", ".cache/mozilla/firefox/ab12cd34.default-release/startupCache", "low"),
    ("browsers.firefox-cache", ".cache/mozilla/firefox/ab12cd34.default-release/cache2/entries", "low"),
    ("browsers.chrome-cache", ".cache/google-chrome/Default", "low"),
    ("dev.pip-cache", ".cache/pip/http-v2", "low"),
    ("dev.yarn-cache", ".cache/yarn/v6", "low"),
    ("dev.go-build-cache", ".cache/go-build/3f", "low"),
    ("dev.go-build-cache", ".cache/go-build/trim.txt", "low"),
    ("apps.jetbrains-caches", ".cache/JetBrains/IntelliJIdea2024.1", "moderate"),
] + [("user.crash-reports", report, "low") for report in (
    # Crash reports and minidumps the applications keep in the home.
    ".mozilla/firefox/Crash Reports/pending/0d1e2f3a-5b6c-4d7e-8f90-a1b2c3d4e5f6.dmp",
    ".mozilla/firefox/Crash Reports/submitted/bp-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d.txt",
    ".mozilla/firefox/ab12cd34.default-release/minidumps/2b3c4d5e-6f70-4182-93a4-b5c6d7e8f9a0.dmp",
    ".thunderbird/x9y8z7w6.default-release/minidumps/3c4d5e6f-7081-4293-a4b5-c6d7e8f9a0b1.dmp",
    ".config/google-chrome/Crash Reports/completed/4d5e6f70-8192-43a4-b5c6-d7e8f9a0b1c2.dmp",
    ".config/Code/Crashpad/pending/5e6f7081-92a3-44b5-86d7-e8f9a0b1c2d3.dmp")] + [
    ("user.session-log", ".xsession-errors.old", "low"),
    # Caches kept outside ~/.cache.
    ("browsers.chrome-cache", ".config/google-chrome/ShaderCache/index-dir", "low"),
    ("browsers.chrome-cache", ".config/google-chrome/GrShaderCache/data_1", "low"),
    ("browsers.chrome-cache", ".config/google-chrome/Default/GPUCache/data_2", "low"),
    ("browsers.chromium-cache", ".config/chromium/Default/GPUCache/data_3", "low"),
    ("apps.gpu-caches", ".config/Element/GPUCache/index", "low"),
    ("user.caches", ".thumbnails/normal", "low"),
    ("user.caches", ".java/deployment/cache/6.0", "low"),
    ("user.caches", ".wine/drive_c/windows/temp/msi3f2a.tmp", "low"),
] + [(category, f".config/{app}/{folder}/{entry}", "low")
     for category, app in (("apps.vscode-cache", "Code"), ("apps.slack-cache", "Slack"),
                           ("apps.discord-cache", "discord"))
     for folder, entry in (("Cache", "Cache_Data"), ("Code Cache", "js"), ("GPUCache", "data_0"))] + [
    # A downloaded package and an abandoned download where the desktop keeps downloads, the data a removed
    # Flatpak left, and an autostart entry whose program is gone.
    ("installers", "Téléchargements/editor_1.85.0_amd64.deb", "moderate"),
    ("user.incomplete-downloads", "Téléchargements/video.mkv.part", "moderate"),
    ("orphans.appdata", ".var/app/org.example.Gone", "moderate"),
    ("orphans.launchagent", ".config/autostart/gone-sync.desktop", "moderate"),
]

# Junk that is a plain file although its name holds no dot (the GPU caches' files), and a folder whose
# name holds one.
FILES = {".config/google-chrome/GrShaderCache/data_1", ".config/google-chrome/Default/GPUCache/data_2",
         ".config/chromium/Default/GPUCache/data_3", ".config/Element/GPUCache/index"}
FOLDERS = {".java/deployment/cache/6.0"}

# What the user would miss: browser and mail profiles, settings files (the crash reporters' own among them),
# the current session's log, a keyring and documents.
KEPT = [".mozilla/firefox/ab12cd34.default-release/places.sqlite",
        ".mozilla/firefox/ab12cd34.default-release/prefs.js", ".mozilla/firefox/profiles.ini",
        ".mozilla/firefox/Crash Reports/crashreporter.ini", ".thunderbird/x9y8z7w6.default-release/prefs.js",
        ".config/google-chrome/Default/Preferences", ".config/google-chrome/Local State",
        ".config/google-chrome/Crash Reports/settings.dat", ".config/Code/Crashpad/settings.dat",
        ".config/Code/User/settings.json", ".config/Element/config.json",
        ".java/deployment/deployment.properties", ".wine/drive_c/users/tester/Documents/letter.doc",
        ".xsession-errors", ".config/Slack/Preferences", ".local/share/keyrings/login.keyring",
        "Documents/report.odt"]


def fixture_home(home):
    """The junk (each folder with a file or two inside), the user's own files, and one cache the user
    protects; everything but the files of the application's own run 200 days old."""
    items = {"junk": [], "kept": [os.path.join(home, relative) for relative in KEPT]}
    for category, relative, risk in JUNK:
        path = os.path.join(home, relative)
        if path.endswith(".desktop"):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as entry:
                entry.write("[Desktop Entry]\nType=Application\nName=Gone Sync\n"
                            "Exec=/opt/gone-sync/bin/gone-sync --background\n")
        elif category == "orphans.appdata":
            write_file(os.path.join(path, "data", "state.db"), 300_000)
            # Its cache, which the caches' rule would offer on its own: offered once, with the folder.
            write_file(os.path.join(path, "cache", "fontconfig", "cache-1"), 60_000)
        elif relative not in FOLDERS and ("." in os.path.basename(path) or relative in FILES):
            write_file(path, 40_000)
        else:
            write_file(os.path.join(path, "blob"), 300_000)
            write_file(os.path.join(path, "sub", "more"), 20_000)
        items["junk"].append((category, path, risk))
    for path in items["kept"]:
        write_file(path, 5_000)
    # A French desktop: downloads go to ~/Téléchargements.
    write_file(os.path.join(home, ".config", "user-dirs.dirs"),
               'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\n'.encode())
    items["protected"] = os.path.join(home, ".cache", "keep-me")
    write_file(os.path.join(items["protected"], "cache-7"), 20_000)
    old = time.time() - 200 * 86400
    for top in (".cache", ".config", ".mozilla", ".thunderbird", ".thumbnails", ".java", ".wine",
                ".local/share/keyrings", ".var", "Documents", "Téléchargements"):
        for folder, folders, files in os.walk(os.path.join(home, top), topdown=False):
            for name in folders + files:
                os.utime(os.path.join(folder, name), (old, old), follow_symlinks=False)
        os.utime(os.path.join(home, top), (old, old), follow_symlinks=False)
    for name in (".xsession-errors", ".xsession-errors.old"):
        os.utime(os.path.join(home, name), (old, old), follow_symlinks=False)
    # The application's own files, written before it starts, keep their dates.
    return items


def size_on_disk(path):
    """The bytes the regular files at or below `path` take on disk (each file's blocks), as a scan counts them."""
    if not os.path.isdir(path):
        return os.lstat(path).st_blocks * 512
    total = 0
    for folder, _, files in os.walk(path):
        for name in files:
            status = os.lstat(os.path.join(folder, name))
            if stat.S_ISREG(status.st_mode):
                total += status.st_blocks * 512
    return total


def sizes_problem(session, sizes):
    """What is wrong with the sizes the history recorded for the moved items, against `sizes` (path → the
    bytes it took on disk before the move); None when each is its true size."""
    import sqlite3
    path = os.path.join(session.env["XDG_DATA_HOME"], "novra", "history.sqlite3")
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as connection:
        recorded = dict(connection.execute(
            "SELECT path, sizeInBytes FROM activity_record WHERE outcome = 'trashed'").fetchall())
    wrong = {item: (recorded.get(item), size) for item, size in sizes.items() if recorded.get(item) != size}
    if wrong:
        return "offered with sizes other than their own (path: (offered, on disk)): " + repr(wrong)
    return None


def list_report(driver, frame):
    """What the review shows instead, for a failure's message: the window's title, the rows of its list
    (identifier, shown or not) and the texts that show."""
    pyatspi = driver.pyatspi
    rows = []
    listing = driver.find(frame, "clean.list")
    for row in children_of(listing) if listing is not None else []:
        try:
            shown = "shown" if driver.has(row, pyatspi.STATE_SHOWING) else "not shown"
            rows.append(f"{(row.description or '').split(chr(10))[0]} ({shown})")
        except Exception as error:
            if not element_gone(error):
                raise
    where = "no list" if listing is None else f"its rows {rows}"
    return f"the title is {driver.title(frame)!r}, {where}, the texts {shown_texts(driver, frame)[:40]}"


def check_categories(driver, pyatspi, frame, junk, mark=()):
    """Opens the review of each category with junk: it lists that junk, marked when its risk is low; the
    items of `mark` (paths) are then marked by their row's Toggle action."""
    for category in sorted({category for category, _, _ in junk}):
        driver.press_when_showing(frame, "clean.review." + category, 60)
        expect_focus(driver, frame, f"opening {category}", page="clean.review")
        for _, path, risk in (item for item in junk if item[0] == category):
            identifier = "clean.item." + os.path.basename(path)
            try:
                row = wait_until(lambda: driver.showing(frame, identifier), 30,
                                 what=f"{identifier} under {category}")
            except SessionError as error:
                raise SessionError(f"{error}; {list_report(driver, frame)}") from None
            if driver.has(row, pyatspi.STATE_CHECKED) != (risk == "low"):
                raise SessionError(f"{identifier} under {category} is {'' if risk == 'low' else 'not '}"
                                   f"a {risk}-risk item marked at first")
            if path in mark:
                toggle(driver, row, identifier)
                wait_until(lambda: driver.has(row, pyatspi.STATE_CHECKED), 20, what=f"{identifier} marked")
        driver.press_when_showing(frame, "clean.backToCategories", 30)
        expect_focus(driver, frame, f"going back from {category}", page="clean.review")


def main():
    novra, status = preflight(__doc__, ("dbus-daemon", "trash-list"))
    if status is not None:
        return status

    with NovraSession(novra) as session:
        home = session.env["HOME"]
        items = fixture_home(home)
        # Something already in the Trash, emptied first from the landing's Trash card.
        trash = os.path.join(session.env["XDG_DATA_HOME"], "Trash")
        write_file(os.path.join(trash, "files", "old-notes.txt"), 4_000)
        write_file(os.path.join(trash, "info", "old-notes.txt.trashinfo"),
                   b"[Trash Info]\nPath=" + os.path.join(home, "old-notes.txt").encode() +
                   b"\nDeletionDate=2024-01-02T03:04:05\n")
        # The low-risk items, and the removed Flatpak's data, which the drive marks: its whole folder, the
        # cache inside it counted once.
        flatpak = next(path for category, path, _ in items["junk"] if category == "orphans.appdata")
        moved = [path for _, path, risk in items["junk"] if risk == "low"] + [flatpak]
        sizes = {path: size_on_disk(path) for path in moved}
        kept = [path for _, path, risk in items["junk"] if risk != "low" and path != flatpak] + items["kept"] + \
            [items["protected"]]
        write_preferences(session, {
            **PREFERENCES,
            "com.novra.userProtectedPaths": [items["protected"]],
        })

        pyatspi = load_pyatspi(session)
        if pyatspi is None:
            return fail("python3-pyatspi is not installed (scripts/packages/desktop.list)")
        driver = AccessibilityDriver(pyatspi)

        first = session.start_novra("UITestMode")
        try:
            application, frame = active_main_frame(driver, pyatspi)

            wait_until(lambda: driver.showing(frame, "clean.scanButton"), 60, what="the landing")
            named_everywhere(driver, frame, "landing")
            expect_focus(driver, frame, "the start", page="page.clean")

            # The Trash's question, cancelled, gives the keyboard back to "Empty".
            driver.press_when_showing(frame, "systemTasks.emptyTrash", 60, enabled=True)
            expect_focus(driver, window_of(wait_until(
                control_in_active_window(driver, application, "destructiveConfirmation.cancel"), 30,
                what="the Trash's confirmation")), "asking to empty the Trash")
            press_in_active_window(driver, application, "destructiveConfirmation.cancel")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "cancelling the Trash's question", page="page.clean",
                         on="systemTasks.emptyTrash")

            # Emptying the Trash leaves the keyboard on the screen, and its card says it is empty.
            driver.press_when_showing(frame, "systemTasks.emptyTrash", 60, enabled=True)
            expect_focus(driver, window_of(wait_until(
                control_in_active_window(driver, application, "clean.confirmMove"), 30,
                what="the Trash's confirmation")), "asking to empty the Trash")
            press_in_active_window(driver, application, "clean.confirmMove")
            wait_until(lambda: not os.listdir(os.path.join(trash, "files")), 60, what="the Trash emptied")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "emptying the Trash", page="page.clean")
            expect_text(driver, frame, "emptying the Trash", "The Trash is empty.")

            driver.press_when_showing(frame, "clean.scanButton", 60)
            wait_until(control_showing(driver, frame, "clean.reviewAll", enabled=True), 120, what="the review")
            expect_focus(driver, frame, "the scan", page="clean.review")
            check_categories(driver, pyatspi, frame, items["junk"], mark={flatpak})
            driver.press_when_showing(frame, "clean.reviewAll", 30, enabled=True)
            expect_focus(driver, frame, "opening the paths", page="page.clean")

            # A row is marked and unmarked by its Toggle action; the move button follows.
            # (A low-risk row the list shows without scrolling.)
            identifier, row = wait_until(
                lambda: next(((f"clean.item.{os.path.basename(path)}", row) for path in moved
                              for row in [driver.showing(frame, f"clean.item.{os.path.basename(path)}")]
                              if row is not None), None), 30, what="a row of a low-risk item")
            checked = lambda: driver.has(row, pyatspi.STATE_CHECKED)  # noqa: E731
            if not checked():
                raise SessionError(f"{identifier} is not marked at first")
            toggle(driver, row, identifier)
            wait_until(lambda: not checked(), 20, what=f"{identifier} unmarked")
            toggle(driver, row, identifier)
            wait_until(checked, 20, what=f"{identifier} marked again")
            named_everywhere(driver, frame, "review")
            expect_focus(driver, frame, "marking a row", page="page.clean")

            driver.press_when_showing(frame, "clean.moveToTrash", 120, enabled=True)
            expect_focus(driver, window_of(wait_until(
                control_in_active_window(driver, application, "clean.confirmMove"), 30,
                what="the move's confirmation")), "asking to move")
            press_in_active_window(driver, application, "clean.confirmMove")

            wait_until(lambda: driver.find(frame, "clean.newScan"), 120, what="the result with New Scan")
            named_everywhere(driver, frame, "result")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "the move", page="page.clean")
            expect_text(driver, frame, "the move", count_phrase(len(moved)) + ",", "moved to the Trash.")
            # The emptied Trash's item is recorded apart, removed for good.
            records = [record for record in wait_for_history_records(session, len(moved) + 1, timeout=60)
                       if record[1] != "removedPermanently"]
        except SessionError as error:
            return fail(str(error), session)

        # From outside: the Trash, the files left in place and the history.
        problem = trash_problem(session, moved, kept=kept) or history_problem(records, moved) \
            or sizes_problem(session, sizes) or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
