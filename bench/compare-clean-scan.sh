#!/usr/bin/env bash
# Runs the Clean screen's whole scan of a home folder (novra-bench clean-scan HOME: the catalog scan, the
# leftover and installer searches and the review's grouping) and `du -s -c -x -B1` over the same folders
# (the folders the built-in catalog names below HOME, its base folders at their defaults, each "*" for the
# folders there, none inside another), warm, in RUNS rounds of one run of each, and prints each one's median wall and processor time and the
# medians of the rounds' ratios of du to the scan (above 1: the scan reaches its review sooner than du
# has summed the home).
#
# usage: bench/compare-clean-scan.sh HOME [RUNS]      (RUNS defaults to 7; NOVRA_BENCH names the novra-bench binary)
#
# NOVRA_BASELINE may name a second novra-bench (an older build): it runs in every round too, as "before",
# and the table says whether both opened the same review (findings, bytes, selection and the review's
# digest). The home comes from bench/make-home.sh.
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

PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 python3 - "$home" "$runs" "$bench" "${NOVRA_BASELINE:-}" \
  "$here/../resources/catalog.json" <<'PYTHON'
import fnmatch
import json
import os
import statistics
import sys

from timed_rounds import ratio as timed_ratio, timed_rounds

home, runs, bench, baseline, catalog = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
BASES = {"$XDG_CACHE_HOME": ".cache", "$XDG_CONFIG_HOME": ".config", "$XDG_DATA_HOME": ".local/share",
         "$XDG_STATE_HOME": ".local/state"}


def folders(rule_path):
    """The folders below HOME a rule path names, as the scan expands it."""
    for variable, default in BASES.items():
        if rule_path == variable or rule_path.startswith(variable + "/"):
            rule_path = "~/" + default + rule_path[len(variable):]
    if not rule_path.startswith("~/"):
        return []
    reached = [home]
    for component in rule_path[2:].split("/"):
        if "*" not in component:
            reached = [os.path.join(r, component) for r in reached]
            continue
        matched = []
        for r in reached:
            try:
                names = sorted(os.listdir(r))
            except OSError:
                continue
            matched += [os.path.join(r, n) for n in names
                        if fnmatch.fnmatchcase(n, component) and (component.startswith(".") or not n.startswith("."))
                        and os.path.isdir(os.path.join(r, n)) and not os.path.islink(os.path.join(r, n))]
        reached = matched
    return [r for r in reached if os.path.isdir(r)]


with open(catalog, encoding="utf-8") as source:
    named = sorted({f for rule in json.load(source)["rules"] for p in rule["paths"] for f in folders(p)})
outermost = [f for f in named if not any(f.startswith(other + "/") for other in named)]
tools = [("novra", [bench, "clean-scan", home])]
if baseline:
    tools.append(("before", [baseline, "clean-scan", home]))
tools.append(("du", ["du", "-s", "-c", "-x", "-B1", "--"] + outermost))


results = timed_rounds(tools, runs)


def ratio(name, other, key):
    return timed_ratio(results, name, other, key)


def found(name):
    output = results[name]["output"]
    if name == "du":
        return f"{output.splitlines()[-1].split()[0]} bytes in {len(outermost)} folders"
    review = json.loads(output)
    return f"{review['candidates']} findings, {review['groups']} groups, {review['bytes']} bytes"


median = statistics.median
print(f"home {home}; {runs} warm rounds, medians")
print(f"{'tool':8} {'wall s':>8} {'cpu s':>8}  found")
for name in results:
    r = results[name]
    print(f"{name:8} {median(r['wall']):8.3f} {median(r['cpu']):8.3f}  {found(name)}")
if baseline:
    def review(name):
        return json.loads(results[name]["output"]) | {"secondsToReview": 0}
    print(f"before and novra opened the same review: {'yes' if review('novra') == review('before') else 'NO'}")
for name in [n for n in ("before", "novra") if n in results]:
    print(f"du vs {name}: wall {ratio('du', name, 'wall'):.2f}x, cpu {ratio('du', name, 'cpu'):.2f}x "
          f"(> 1: {name} is faster)")
PYTHON
