#!/usr/bin/env bash
# Runs the catalog scan (novra-bench scan HOME) and `du -s -x -B1` over the same folders (every folder of
# the built-in catalog below "~" that exists in HOME), warm, in RUNS rounds of one run of each, and prints
# each one's median wall and processor time and the medians of the rounds' ratios to the scan.
#
# usage: bench/compare-scan.sh HOME [RUNS]      (RUNS defaults to 7; NOVRA_BENCH names the novra-bench binary)
#
# NOVRA_BASELINE may name a second novra-bench (an older build): it runs in every round too, as "before",
# and the table says whether both found the same candidates and bytes. The byte counts of du and the scan
# differ by design (du counts folders and links too, and each folder once, where the scan reports every
# entry of every rule, nested ones included); the scan benchmark home comes from bench/make-home.sh.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 HOME [RUNS]" >&2
  exit 2
fi
home=$(realpath "$1")
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
bench=${NOVRA_BENCH:-$here/../build/bin/novra-bench}
[ -x "$bench" ] || { echo "$0: $bench not found; build first or set NOVRA_BENCH" >&2; exit 1; }
command -v python3 >/dev/null || { echo "$0: python3 is needed" >&2; exit 1; }

PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 python3 - "$home" "$runs" "$bench" "${NOVRA_BASELINE:-}" "$here/../resources/catalog.json" <<'EOF'
import json
import os
import statistics
import sys

from timed_rounds import ratio as timed_ratio, timed_rounds

home, runs, bench, baseline, catalog = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
with open(catalog, encoding="utf-8") as source:
    rules = json.load(source)["rules"]
folders = sorted({os.path.join(home, p[2:]) for rule in rules for p in rule["paths"] if p.startswith("~/")})
folders = [f for f in folders if os.path.isdir(f)]

tools = [("novra", [bench, "scan", home])]
if baseline:
    tools.append(("before", [baseline, "scan", home]))
tools.append(("du", ["du", "-s", "-x", "-B1", "--", *folders]))


results = timed_rounds(tools, runs)


def ratio(name, other, key):
    return timed_ratio(results, name, other, key)


def figures(name):
    output = results[name]["output"]
    if name == "du":
        return f"{len(output.splitlines())} folders, {sum(int(line.split()[0]) for line in output.splitlines())} bytes"
    found = json.loads(output)
    return f"{found['candidates']} candidates, {found['bytes']} bytes"


# Entries counted once, however the rule folders nest.
outermost = [f for f in folders if not any(f.startswith(other + "/") for other in folders)]
entries = sum(len(names) + len(subfolders) for f in outermost for _, subfolders, names in os.walk(f))
median = statistics.median
print(f"home {home}: {len(folders)} rule folders, {entries} entries below them; {runs} warm rounds, medians")
print(f"{'tool':8} {'wall s':>8} {'cpu s':>8} {'wall/novra':>10} {'cpu/novra':>9}  found")
for name in results:
    r = results[name]
    print(f"{name:8} {median(r['wall']):8.3f} {median(r['cpu']):8.3f} {ratio(name, 'novra', 'wall'):9.2f}x "
          f"{ratio(name, 'novra', 'cpu'):8.2f}x  {figures(name)}")
if baseline:
    same = json.loads(results["novra"]["output"]) | {"seconds": 0} == json.loads(results["before"]["output"]) | {"seconds": 0}
    print(f"before and novra found the same candidates and bytes: {'yes' if same else 'NO'}")
for name in [n for n in ("before", "novra") if n in results]:
    print(f"du vs {name}: wall {ratio('du', name, 'wall'):.2f}x, cpu {ratio('du', name, 'cpu'):.2f}x "
          f"(> 1: {name} is faster)")
EOF
