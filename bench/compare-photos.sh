#!/usr/bin/env bash
# Runs the photo analysis (novra-bench photos-analysis COUNT) and findimagedupes over the same generated
# Pictures folder (/tmp/novra-bench-photos-COUNT, which novra-bench makes when it is missing), warm, in RUNS
# rounds of one run of each, and prints each one's median wall and processor time, the median of the rounds'
# ratios to findimagedupes, the groups each found, how right their pairs are, and whether the groups agree.
#
# usage: bench/compare-photos.sh [COUNT] [RUNS]   (COUNT defaults to 2002, RUNS to 3; NOVRA_BENCH names the
#                                                  novra-bench binary)
#
# NOVRA_BASELINE may name a second novra-bench (an older build): it runs in every round too, as "before",
# and the table says whether it grouped exactly as the current one (by the groups digest both print).
#
# Like is compared with like: findimagedupes runs with its defaults (its threshold of 90 %, every picture
# against every other, its image library's own threads), over the folder's files as a user would point it
# at a folder. Its groups are the lines it prints, names separated by spaces (the generated names hold
# none). Theirs are compared with our duplicates groups; our similar groups (the screenshots of one desktop
# that differ in their text) and the blurry group are counted apart. A pair of a group is right when both
# pictures are copies of one scene (the generated names say which: "s12.jpg", "s12-q55.jpg", ...).
# The machine's load is printed before and after, since the ratios hold better than the seconds.
set -euo pipefail

if [ $# -gt 2 ]; then
  echo "usage: $0 [COUNT] [RUNS]" >&2
  exit 2
fi
count=${1:-2002}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench=${NOVRA_BENCH:-$here/../build/bin/novra-bench}
[ -x "$bench" ] || { echo "$0: $bench not found; build first or set NOVRA_BENCH" >&2; exit 1; }

missing=()
for tool in findimagedupes python3; do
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

PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 python3 - "$count" "$runs" "$bench" "${NOVRA_BASELINE:-}" <<'EOF'
import json
import os
import statistics
import sys

from timed_rounds import run

count, runs, bench, baseline = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
folder = f"/tmp/novra-bench-photos-{count}"


def load():
    with open("/proc/loadavg", encoding="ascii") as source:
        return " ".join(source.read().split()[:3])


def scene(name):
    """The scene a generated picture shows ("s12" for s12-q55.jpg); a screenshot is its own."""
    if not name.startswith("s"):
        return name
    return name.split("-")[0].split(".")[0]


def ours(output, kind="duplicates"):
    found = json.loads(output)
    return [frozenset(group[1:]) for group in found["groupList"] if group[0] == kind]


def theirs(output):
    return [frozenset(os.path.basename(path) for path in line.split()) for line in output.splitlines() if line.strip()]


tools = [("novra", [bench, "photos-analysis", str(count), "--groups"], ours)]
if baseline:
    tools.append(("before", [baseline, "photos-analysis", str(count)], None))
tools.append(("findimagedupes", ["findimagedupes", "-q", folder], theirs))

print(f"load before: {load()}")
run(tools[0][1])  # makes the folder when it is missing, and warms the file cache
results = {name: {"wall": [], "cpu": [], "output": ""} for name, _, _ in tools}
for _ in range(runs):
    for name, argv, _ in tools:
        wall, cpu, output = run(argv)
        results[name]["wall"].append(wall)
        results[name]["cpu"].append(cpu)
        results[name]["output"] = output
print(f"load after:  {load()}")

names = sorted(os.listdir(folder))
copies = {}
for name in names:
    copies[scene(name)] = copies.get(scene(name), 0) + 1
copy_pairs = sum(n * (n - 1) // 2 for n in copies.values())


def pairs(groups):
    found = right = 0
    for group in groups:
        members = sorted(group)
        for i, a in enumerate(members):
            for b in members[i + 1:]:
                found += 1
                right += scene(a) == scene(b)
    return found, right


def ratio(name, other, key):
    return statistics.median(a / b for a, b in zip(results[name][key], results[other][key]))


median = statistics.median
reference = set(ours(results["novra"]["output"]))
print(f"{len(names)} pictures in {folder}, {copy_pairs} pairs of copies; {runs} warm rounds, medians")
print(f"{'tool':15} {'wall s':>8} {'cpu s':>8} {'wall/fid':>8} {'cpu/fid':>8} {'groups':>6} {'pairs':>6} "
      f"{'precision':>9} {'recall':>6}  same groups as novra")
for name, _, parse in tools:
    result = results[name]
    line = (f"{name:15} {median(result['wall']):8.3f} {median(result['cpu']):8.3f} "
            f"{ratio(name, 'findimagedupes', 'wall'):8.3f} {ratio(name, 'findimagedupes', 'cpu'):8.3f} ")
    if parse is None:
        same = json.loads(result["output"])["groupsDigest"] == json.loads(results["novra"]["output"])["groupsDigest"]
        print(line + f"{'':6} {'':6} {'':9} {'':6}  {'yes (same groups digest)' if same else 'NO (another groups digest)'}")
        continue
    groups = parse(result["output"])
    found, right = pairs(groups)
    precision = right / found if found else 1.0
    recall = right / copy_pairs if copy_pairs else 1.0
    if name == "novra":
        agreement = ""
    else:
        other = set(groups)
        agreement = ("yes" if other == reference else
                     f"NO: {len(other & reference)} shared, {len(other - reference)} only in {name}, "
                     f"{len(reference - other)} only in novra")
    print(line + f"{len(groups):6d} {found:6d} {precision:9.4f} {recall:6.4f}  {agreement}")
similar = ours(results["novra"]["output"], "similar")
print(f"novra also found {len(similar)} similar groups of {sum(len(g) for g in similar)} pictures "
      f"({sum(1 for g in similar for n in g if n.startswith('s'))} of them copies of a scene)")
for name in [n for n in ("novra", "before") if n in results]:
    analysis = median(json.loads(o)["seconds"] for o in [results[name]["output"]])
    print(f"{name} vs findimagedupes: wall {ratio(name, 'findimagedupes', 'wall'):.3f} (the target is 0.25 or less), "
          f"cpu {ratio(name, 'findimagedupes', 'cpu'):.3f}; its last analysis alone {analysis:.3f} s")
summary = {name: {"wall": r["wall"], "cpu": r["cpu"]} for name, r in results.items()}
print(json.dumps(summary))
EOF
