#!/usr/bin/python3
"""Drives the Clean screen of the real novra through the accessibility bus on a fixture home shaped like a
Linux desktop user's (browser caches, thumbnails and the pip, yarn, Go and IDE caches in ~/.cache; the
Cache, Code Cache and GPUCache folders of three chat and editor applications in ~/.config; a package in
Downloads, the data a removed Flatpak left in ~/.var/app and an autostart entry whose program is gone; all
of them 200 days old; beside them a browser profile, settings files, a keyring and documents), with
accessibility actions only (no pointer): checks that every usable control of the landing has a name,
empties the Trash (one item) from the landing's card, presses "clean.scanButton", opens each category's review and checks that it lists its items, marked
when their risk is low and not when it is moderate; opens the review of every path, unmarks and marks
again one cache by its row's Toggle action, checks the review's controls are named, presses
"clean.moveToTrash", confirms with "clean.confirmMove" and checks the result's controls are named; then
checks from outside that the low-risk items are in the home's Trash (restorable by trash-list's
reckoning), that the moderate-risk cache, the protected item and the user's own files stayed, and that
the history holds one record for each moved item under one session. After each step the keyboard focus
must be on a named control of the screen (the review after the scan), never on the sidebar or nothing.

Usage: clean_accessibility.py NOVRA_BINARY
Exit status: 0 passed, 1 failed, 77 skipped (no X server to run on)."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from novra_session import (  # noqa: E402
    AccessibilityDriver, NovraSession, PREFERENCES, SessionError, active_main_frame, control_in_active_window,
    control_showing,
    end_problem, expect_focus, fail, history_problem, load_pyatspi, preflight, press_in_active_window, trash_problem,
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
] + [(category, f".config/{app}/{folder}/{entry}", "low")
     for category, app in (("apps.vscode-cache", "Code"), ("apps.slack-cache", "Slack"),
                           ("apps.discord-cache", "discord"))
     for folder, entry in (("Cache", "Cache_Data"), ("Code Cache", "js"), ("GPUCache", "data_0"))] + [
    # A downloaded package, the data a removed Flatpak left, and an autostart entry whose program is gone.
    ("installers", "Downloads/editor_1.85.0_amd64.deb", "moderate"),
    ("orphans.appdata", ".var/app/org.example.Gone", "moderate"),
    ("orphans.launchagent", ".config/autostart/gone-sync.desktop", "moderate"),
]

# What the user would miss: a browser profile, settings files, a keyring and documents.
KEPT = [".mozilla/firefox/ab12cd34.default-release/places.sqlite",
        ".config/google-chrome/Default/Preferences", ".config/Code/User/settings.json",
        ".config/Slack/Preferences", ".local/share/keyrings/login.keyring", "Documents/report.odt"]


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
        elif "." in os.path.basename(path):
            write_file(path, 40_000)
        else:
            write_file(os.path.join(path, "blob"), 300_000)
            write_file(os.path.join(path, "sub", "more"), 20_000)
        items["junk"].append((category, path, risk))
    for path in items["kept"]:
        write_file(path, 5_000)
    items["protected"] = os.path.join(home, ".cache", "keep-me")
    write_file(os.path.join(items["protected"], "cache-7"), 20_000)
    old = time.time() - 200 * 86400
    for top in (".cache", ".config", ".mozilla", ".local/share/keyrings", ".var", "Documents", "Downloads"):
        for folder, folders, files in os.walk(os.path.join(home, top), topdown=False):
            for name in folders + files:
                os.utime(os.path.join(folder, name), (old, old), follow_symlinks=False)
    # The application's own files, written before it starts, keep their dates.
    return items


def check_categories(driver, pyatspi, frame, junk):
    """Opens the review of each category with junk: it lists that junk, marked when its risk is low."""
    for category in sorted({category for category, _, _ in junk}):
        driver.press_when_showing(frame, "clean.review." + category, 60)
        for _, path, risk in (item for item in junk if item[0] == category):
            identifier = "clean.item." + os.path.basename(path)
            row = wait_until(lambda: driver.showing(frame, identifier), 30,
                             what=f"{identifier} under {category}")
            if driver.has(row, pyatspi.STATE_CHECKED) != (risk == "low"):
                raise SessionError(f"{identifier} under {category} is {'' if risk == 'low' else 'not '}"
                                   f"a {risk}-risk item marked at first")
        driver.press_when_showing(frame, "clean.backToCategories", 30)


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
        moved = [path for _, path, risk in items["junk"] if risk == "low"]
        kept = [path for _, path, risk in items["junk"] if risk != "low"] + items["kept"] + [items["protected"]]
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

            # Emptying the Trash leaves the keyboard on the screen.
            driver.press_when_showing(frame, "systemTasks.emptyTrash", 60, enabled=True)
            expect_focus(driver, window_of(wait_until(
                control_in_active_window(driver, application, "clean.confirmMove"), 30,
                what="the Trash's confirmation")), "asking to empty the Trash")
            press_in_active_window(driver, application, "clean.confirmMove")
            wait_until(lambda: not os.listdir(os.path.join(trash, "files")), 60, what="the Trash emptied")
            wait_until(lambda: driver.has(frame, pyatspi.STATE_ACTIVE), 30, what="the main window to be active")
            expect_focus(driver, frame, "emptying the Trash", page="page.clean")

            driver.press_when_showing(frame, "clean.scanButton", 60)
            wait_until(control_showing(driver, frame, "clean.reviewAll", enabled=True), 120, what="the review")
            expect_focus(driver, frame, "the scan", page="clean.review")
            check_categories(driver, pyatspi, frame, items["junk"])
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
            # The emptied Trash's item is recorded apart, removed for good.
            records = [record for record in wait_for_history_records(session, len(moved) + 1, timeout=60)
                       if record[1] != "removedPermanently"]
        except SessionError as error:
            return fail(str(error), session)

        # From outside: the Trash, the files left in place and the history.
        problem = trash_problem(session, moved, kept=kept) or history_problem(records, moved) \
            or end_problem(first)
        if problem:
            return fail(problem, session)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
