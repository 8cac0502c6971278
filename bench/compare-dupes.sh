#!/usr/bin/env bash
# Runs the duplicate finder (novra-bench dupes) and three common duplicate finders over the same folder,
# warm, several times each, and prints the median wall time of each, its ratio to ours, and whether all
# found the same groups.
#
# usage: bench/compare-dupes.sh DIR [RUNS]      (RUNS defaults to 5; NOVRA_BENCH names the novra-bench binary)
#
# Like is compared with like. Our finder leaves out hidden entries, empty files and symbolic links, and
# counts hard links of one file once. The peers run with the options that come closest:
#   jdupes -r -A        hidden left out (-A); empty files and hard-link pairs are left out by default
#   fdupes -r -A -n     hidden left out (-A), empty files left out (-n); hard-link pairs left out by default
#   rmlint -T df -F -L  duplicates only (empty files are another lint type), links ignored (-F), one name per
#                       hard-linked file (-L); hidden entries are left out by default
# Which name of a hard-linked file a tool shows differs between tools (and jdupes or fdupes may show two
# names of one file when both match a third copy), so groups are compared as sets of files, a file being
# its device and inode. A second line says whether the groups also agree name for name.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DIR [RUNS]" >&2
  exit 2
fi
dir=$(realpath "$1")
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
bench=${NOVRA_BENCH:-$here/../build/bin/novra-bench}
[ -x "$bench" ] || { echo "$0: $bench not found; build first or set NOVRA_BENCH" >&2; exit 1; }

missing=()
for tool in jdupes rmlint fdupes python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { "${sudo_cmd[@]}" apt-get update -qq && "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi

python3 - "$dir" "$runs" "$bench" <<'EOF'
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

root, runs, bench = sys.argv[1], int(sys.argv[2]), sys.argv[3]
workdir = tempfile.mkdtemp(prefix="compare-dupes-")  # rmlint writes nothing here with -o, but stays out of cwd


def blocks(text):
    """Groups printed as lines of paths separated by blank lines."""
    groups, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(line)
        elif current:
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    return groups


tools = [
    ("novra", [bench, "dupes", root], lambda out: json.loads(out)["groups"]),
    ("jdupes", ["jdupes", "-q", "-r", "-A", root], blocks),
    ("fdupes", ["fdupes", "-q", "-r", "-A", "-n", root], blocks),
    ("rmlint", ["rmlint", "-T", "df", "-F", "-L", "-o", "fdupes:stdout", root], blocks),
]


def run(argv):
    start = time.perf_counter()
    done = subprocess.run(argv, cwd=workdir, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode not in (0, 1):  # rmlint exits 1 when it found lint
        sys.exit(f"{argv[0]} failed with status {done.returncode}")
    return elapsed, done.stdout.decode("utf-8", "surrogateescape")


def by_file(groups):
    """Each group as the set of files (device, inode) it names; groups naming fewer than two files vanish."""
    result = set()
    for group in groups:
        files = set()
        for path in group:
            st = os.lstat(path)
            files.add((st.st_dev, st.st_ino))
        if len(files) >= 2:
            result.add(frozenset(files))
    return result


def by_name(groups):
    return sorted(sorted(group) for group in groups)


results = {}
for name, argv, parse in tools:
    run(argv)  # warm the cache and the tool
    times, output = [], ""
    for _ in range(runs):
        elapsed, output = run(argv)
        times.append(elapsed)
    groups = parse(output)
    results[name] = {"median": statistics.median(times), "times": times, "groups": groups}

ours = results["novra"]
reference_files, reference_names = by_file(ours["groups"]), by_name(ours["groups"])
print(f"corpus {root}, {runs} warm runs each, median wall time")
print(f"{'tool':8} {'median s':>9} {'vs novra':>9} {'groups':>7} {'files':>7}  same groups (files)  same names")
for name, result in results.items():
    files = by_file(result["groups"])
    print(f"{name:8} {result['median']:9.3f} {result['median'] / ours['median']:8.2f}x {len(result['groups']):7d} "
          f"{sum(len(g) for g in result['groups']):7d}  {'yes' if files == reference_files else 'NO':19}  "
          f"{'yes' if by_name(result['groups']) == reference_names else 'no'}")
    if files != reference_files:
        print(f"         {len(files - reference_files)} groups only in {name}, "
              f"{len(reference_files - files)} only in novra")
summary = {name: {"median": r["median"], "times": r["times"], "groups": len(r["groups"])} for name, r in results.items()}
print(json.dumps(summary))
EOF
