"""Drives novra-widgets on a virtual display: the host shows its default widgets, and a change of the
widget documents that the application finishes by raising the reload counter in the group file (written
as the application writes it: a new file renamed over the old one) is on screen within 2 s.

Usage: widgets_redraw.py NOVRA_WIDGETS"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def group_file_text(free_bytes, counter):
    snapshot = {"freeBytes": free_bytes, "totalBytes": 494_000_000_000, "recoverableBytes": 0,
                "cpuPercent": 12.0, "ramPercent": 40.0, "cpuSamples": [10, 20], "ramSamples": [30, 40],
                "updatedAt": time.time() - 978307200}
    data = base64.b64encode(json.dumps(snapshot).encode()).decode()
    return json.dumps({"com.novra.widgetSnapshot": {"$data": data}, "com.novra.widgetReloadRequest": counter})


def write_group_file(folder, free_bytes, counter):
    path = os.path.join(folder, "group.veltrano.Novra.json")
    temporary = path + ".tmp"
    with open(temporary, "w") as out:
        out.write(group_file_text(free_bytes, counter))
    os.rename(temporary, path)


def screen(display):
    return subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "rgb:-"],
                          capture_output=True, timeout=20).stdout


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "import"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return SKIP
    program = os.path.abspath(sys.argv[1])
    home = tempfile.mkdtemp(prefix="novra-widgets-")
    config = os.path.join(home, "config")
    folder = os.path.join(config, "novra")
    os.makedirs(folder)
    write_group_file(folder, 100_000_000_000, 1)

    display = f":{100 + os.getpid() % 800}"
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    widgets = None
    try:
        time.sleep(1.0)
        environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=config, HOME=home, QT_QPA_PLATFORM="xcb",
                           LANGUAGE="en", LC_ALL="C.UTF-8")
        widgets = subprocess.Popen([program], env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

        # Shown, and settled.
        deadline = time.monotonic() + 30
        before = screen(display)
        while time.monotonic() < deadline:
            time.sleep(0.5)
            now = screen(display)
            if now == before and len(set(now[::97])) > 2:
                break
            before = now
        else:
            print("FAIL: the widgets never settled on screen")
            return 1

        # A rewrite that does not raise the counter draws nothing new.
        write_group_file(folder, 7_000_000_000, 1)
        time.sleep(1.0)
        if screen(display) != before:
            print("FAIL: the widgets redrew for a write that did not finish a change")
            return 1

        write_group_file(folder, 7_000_000_000, 2)
        written = time.monotonic()
        while time.monotonic() - written < 2.0:
            if screen(display) != before:
                print(f"redrawn {time.monotonic() - written:.2f} s after the write")
                return 0
            time.sleep(0.1)
        print("FAIL: no redraw within 2 s of the write")
        return 1
    finally:
        if widgets is not None:
            widgets.terminate()
            try:
                output = widgets.communicate(timeout=10)[0]
            except subprocess.TimeoutExpired:
                widgets.kill()
                output = widgets.communicate()[0]
            if output:
                print("--- novra-widgets ---\n" + output.decode(errors="replace"))
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
