#!/usr/bin/env bash
# Measures DIR with `novra-bench size`, with the floor walker (`novra-bench size-floor`, with 8 threads
# and with as many threads as one measurement of the sizer may use on this machine), with `du -s -x -B1`
# and with `gdu -n -p -s -x`, warm, in RUNS rounds of one run of each, and prints each one's median wall
# and processor (user + system) time, the medians of the rounds' ratios to novra-bench and its byte count.
#
# usage: bench/compare-size.sh DIR [RUNS]      (RUNS defaults to 7; NOVRA_BENCH names the novra-bench binary)
#
# NOVRA_BASELINE may name a second novra-bench (an older build): it runs in every round too, as "before".
# NOVRA_SIZE_TOOLS may list the rows to run (default "novra before floor8 floorN du gdu"), to leave out
# the slow peers while comparing builds. The byte counts of du and gdu differ by design: novra-bench adds
# the allocated size of regular files only, while du and gdu also count what folders and symbolic links
# occupy. The line "du minus folders and links" takes that share (from find) off du's figure; it equals
# novra-bench's figure when both count the same files. gdu is installed with apt-get when missing.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DIR [RUNS]" >&2
  exit 2
fi
dir=$(realpath "$1")
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
bench=${NOVRA_BENCH:-$here/../build/bin/novra-bench}
[ -x "$bench" ] || { echo "$0: $bench not found; build first or set NOVRA_BENCH" >&2; exit 1; }
command -v python3 >/dev/null || { echo "$0: python3 is needed" >&2; exit 1; }
tools=${NOVRA_SIZE_TOOLS:-novra before floor8 floorN du gdu}
case " $tools " in
  *" gdu "*) command -v gdu >/dev/null 2>&1 || apt-get install -y -q gdu >/dev/null ;;
esac

PYTHONPATH="$here" PYTHONDONTWRITEBYTECODE=1 python3 - "$dir" "$runs" "$bench" "${NOVRA_BASELINE:-}" "$tools" <<'EOF'
import json
import os
import statistics
import subprocess
import sys

from timed_rounds import ratio, timed_rounds

folder, runs, bench, baseline, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5].split()
# The threads of one measurement: the calling thread and the helpers it may borrow, min(max(n − 2, 2), 6) − 1.
threads = min(max((os.cpu_count() or 1) - 2, 2), 6)

candidates = {
    "novra": [bench, "size", folder],
    "before": [baseline, "size", folder] if baseline else None,
    "floor8": [bench, "size-floor", folder, "8"],
    "floorN": [bench, "size-floor", folder, str(threads)],
    "du": ["du", "-s", "-x", "-B1", "--", folder],
    "gdu": ["gdu", "-n", "-p", "-s", "-x", "--no-prefix", folder],
}
tools = [(name, candidates[name]) for name in wanted if candidates.get(name)]
if not tools or tools[0][0] != "novra":
    sys.exit("compare-size.sh: the rows must start with novra")

results = timed_rounds(tools, runs)


def bytes_of(name):
    output = results[name]["output"]
    if name in ("du", "gdu"):
        return int(output.split()[0])
    return json.loads(output)["bytes"]


def label(name):
    return f"floor{threads}" if name == "floorN" else name


entries = int(subprocess.run(["find", folder, "-xdev"], capture_output=True, check=True).stdout.count(b"\n"))
print(f"folder: {folder} ({entries} entries), {runs} warm rounds, load {os.getloadavg()[0]:.1f} at the end")
print(f"{'tool':<8} {'wall_s':>8} {'cpu_s':>8} {'wall/novra':>11} {'cpu/novra':>10} {'bytes':>16}")
for name, _ in tools:
    wall = statistics.median(results[name]["wall"])
    cpu = statistics.median(results[name]["cpu"])
    print(f"{label(name):<8} {wall:8.3f} {cpu:8.3f} {ratio(results, name, 'novra', 'wall'):10.2f}x "
          f"{ratio(results, name, 'novra', 'cpu'):9.2f}x {bytes_of(name):16d}")
if "du" in results:
    blocks = subprocess.run(["find", folder, "-xdev", "!", "-type", "f", "-printf", "%b\\n"], capture_output=True,
                            check=True, text=True).stdout.split()
    print(f"du minus folders and links: {bytes_of('du') - sum(int(b) for b in blocks) * 512} bytes")
EOF
