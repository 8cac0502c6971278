#!/usr/bin/env bash
# Builds a reproducible home folder for the catalog scan benchmarks (bench/compare-scan.sh,
# bench/compare-clean-scan.sh) in DIR, which must not exist yet or be empty, shaped like a Linux desktop
# user's: every folder the built-in cleanup catalog names below the home (its base folders at their
# defaults: ~/.cache, ~/.config, ~/.local/share, ~/.local/state; a "*" standing for two or three Flatpak
# applications, snaps or browser profiles) exists and holds entries, about 160,000 in all. Most rule folders hold a handful of small folders (an application's
# cache: a few files, a subfolder or two), some hold one large tree (a build or package cache of thousands
# of files in hundreds of folders), and the rule folders that lie inside other rule folders (the browsers'
# caches inside the caches folder) are filled like any other. Some files have a second hard link and some
# folders hold symbolic links. Every entry of a rule folder was last changed 200 days ago, so that every
# age filter of the catalog lets it through; every byte is written (no sparse files). Outside the rule
# folders lie a few dozen installers (some in Downloads, most deep in the user's own folders, one hidden),
# a few data folders of Flatpak applications that are not installed, for the Clean screen's other searches,
# and what a user keeps: a browser profile, settings files, a keyring and documents.
#
# usage: bench/make-home.sh DIR      (HOME_SCALE=0.5 halves the number of entries; LOOSE_FILES=N puts N
#        loose files directly in the rule folders instead of 3,000 × HOME_SCALE: each one a finding but
#        those in Downloads, so LOOSE_FILES=96000 makes a home of about 100,000 findings)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
catalog=$here/../resources/catalog.json
if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
  echo "$0: $dir exists and is not empty" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "$0: python3 is needed" >&2; exit 1; }
mkdir -p "$dir"

python3 - "$dir" "$catalog" "${HOME_SCALE:-1}" "${LOOSE_FILES:-}" <<'EOF'
import json
import os
import random
import sys
import time

root, catalog, scale = sys.argv[1], sys.argv[2], float(sys.argv[3])
loose = int(sys.argv[4]) if sys.argv[4] else int(3000 * scale)
rng = random.Random(20240613)
SIZES = (180, 700, 2300, 4096, 9000, 30000)
payload = rng.randbytes(max(SIZES))
made = 0


def file(path):
    global made
    with open(path, "wb") as out:
        out.write(payload[: rng.choice(SIZES)])
    made += 1


def folder(path):
    global made
    os.makedirs(path, exist_ok=True)
    made += 1


def small_tree(path):
    """An application's cache: a few files, sometimes a subfolder or two with a few more."""
    folder(path)
    for i in range(rng.randint(2, 12)):
        file(os.path.join(path, f"cache{i:03d}"))
    for s in range(rng.choice((0, 0, 1, 2))):
        sub = os.path.join(path, f"data{s}")
        folder(sub)
        for i in range(rng.randint(1, 10)):
            file(os.path.join(sub, f"blob{i:03d}"))


def large_tree(path, files):
    """A build or package cache: hundreds of two-character folders of files."""
    folder(path)
    buckets = max(1, files // 60)
    for b in range(buckets):
        sub = os.path.join(path, f"{b:02x}")
        folder(sub)
        for i in range(files // buckets):
            file(os.path.join(sub, f"{b:02x}{i:04d}-d"))
    first = os.path.join(path, "00", "000000-d")
    if os.path.exists(first):
        os.link(first, os.path.join(path, "00", "linked"))
        os.symlink("..", os.path.join(path, "00", "up"))


BASES = {"$XDG_CACHE_HOME": ".cache", "$XDG_CONFIG_HOME": ".config", "$XDG_DATA_HOME": ".local/share",
         "$XDG_STATE_HOME": ".local/state"}
# What a "*" in a rule path stands for, by the folder it is in.
STARS = {".var/app": ("org.gnome.Maps", "com.spotify.Client", "org.videolan.VLC"),
         "snap": ("firefox", "chromium", "spotify"),
         "mozilla/firefox": ("ab12cd34.default-release", "ef56gh78.work")}


def expanded(rule_path):
    """The home-relative folders a rule path names, or none for a path outside the home."""
    for variable, default in BASES.items():
        if rule_path == variable or rule_path.startswith(variable + "/"):
            rule_path = "~/" + default + rule_path[len(variable):]
    if not rule_path.startswith("~/"):
        return []
    reached = [""]
    for component in rule_path[2:].split("/"):
        if "*" in component:
            reached = [os.path.join(r, name) for r in reached
                       for key, names in STARS.items() if r.endswith(key) for name in names]
        else:
            reached = [os.path.join(r, component) for r in reached]
    return reached


with open(catalog, encoding="utf-8") as source:
    rules = json.load(source)["rules"]
rule_folders = sorted({f for rule in rules for p in rule["paths"] for f in expanded(p)})
for relative in rule_folders:
    folder(os.path.join(root, relative))

# Large caches: the folders whose real counterparts hold tens of thousands of files.
large = {".cache/Homebrew": 16000, ".cache/go-build": 22000, ".npm/_cacache": 19000,
         ".cache/JetBrains": 16000, ".gradle/caches": 13000,
         ".cache/google-chrome": 12000, ".cache/bazel": 11000, ".cargo/registry/cache": 8000,
         ".cache/pip": 7000, ".config/Code/CachedData": 5000, ".nuget/packages": 7000,
         ".m2/wrapper/dists": 3000}
for relative, files in large.items():
    large_tree(os.path.join(root, relative, "store"), int(files * scale))

# Small caches: about 1,300 small folders across the rule folders, the caches folder taking the most.
small_total = int(1300 * scale)
caches = os.path.join(root, ".cache")
for n in range(small_total // 2):
    small_tree(os.path.join(caches, f"com.vendor{n % 40}.app{n:04d}"))
for n in range(small_total - small_total // 2):
    relative = rule_folders[n % len(rule_folders)]
    small_tree(os.path.join(root, relative, f"entry{n:04d}"))

# Loose files directly in rule folders (logs, downloads, crash reports).
for n in range(loose):
    relative = rule_folders[n % len(rule_folders)]
    file(os.path.join(root, relative, f"loose{n:05d}.log"))
for name in ("movie.download", "setup.part", "notes.txt"):
    file(os.path.join(root, "Downloads", name))

# Installers and archives: in Downloads, at any depth in the user's own folders, and one hidden.
for name in ("tool_2.3_amd64.deb", "tool-2.3.x86_64.rpm", "archive.zip", "debian-12.iso", "notes.zip.txt"):
    file(os.path.join(root, "Downloads", name))
for n in range(int(40 * scale)):
    sub = os.path.join(root, "Documents", "projects", f"p{n:03d}", "build")
    folder(sub)
    file(os.path.join(sub, f"release-{n}.{('deb', 'rpm', 'iso', 'run', 'zip')[n % 5]}"))
    file(os.path.join(sub, "readme.txt"))
folder(os.path.join(root, "Documents", ".hidden"))
file(os.path.join(root, "Documents", ".hidden", "old.deb"))

# What the user keeps, beside the rule folders: a browser profile, settings, a keyring, documents.
for relative in (".mozilla/firefox/ab12cd34.default-release/places.sqlite",
                 ".config/google-chrome/Default/Preferences", ".config/Code/User/settings.json",
                 ".config/Slack/Preferences", ".local/share/keyrings/login.keyring", "Documents/report.odt"):
    folder(os.path.dirname(os.path.join(root, relative)))
    file(os.path.join(root, relative))

old = time.time() - 200 * 86400
# Data folders of Flatpak applications that are not installed, old enough to be leftovers.
for n in range(int(10 * scale)):
    data = os.path.join(root, ".var", "app", f"com.removed.App{n:02d}", "data")
    folder(data)
    file(os.path.join(data, "state.db"))
    os.utime(data, (old, old))

# Every entry of a rule folder is old enough for every age filter.
for relative in rule_folders:
    base = os.path.join(root, relative)
    for name in os.listdir(base):
        os.utime(os.path.join(base, name), (old, old), follow_symlinks=False)
print(f"made {made} entries below {root}")
EOF
