#!/usr/bin/env bash
# Runs the duplicate finder (novra-bench dupes) and four common duplicate finders over the same folder,
# warm, in RUNS rounds of one run of each, and prints each one's median wall and processor time, the
# medians of the rounds' ratios to ours and to jdupes, and whether all found the same groups.
#
# usage: bench/compare-dupes.sh DIR [RUNS]      (RUNS defaults to 5; NOVRA_BENCH names the novra-bench binary)
#
# PEERS may name the peers to run, of "jdupes fdupes rmlint rdfind" (all of them by default; jdupes always
# runs, as the ratios are given to it).
#
# NOVRA_BASELINE may name a second novra-bench (an older build): it runs in every round too, as "before",
# so that one table shows before and after side by side, measured in the same rounds.
#
# Like is compared with like. Our finder leaves out hidden entries, empty files and symbolic links, and
# counts hard links of one file once. The peers run with the options that come closest:
#   jdupes -r -A        hidden left out (-A); empty files and hard-link pairs are left out by default
#   fdupes -r -A -n     hidden left out (-A), empty files left out (-n); hard-link pairs left out by default
#   rmlint -T df -F -L  duplicates only (empty files are another lint type), links ignored (-F), one name per
#                       hard-linked file (-L); hidden entries are left out by default
#   rdfind -checksum sha256
#                       single-threaded, and like ours digests every candidate with SHA-256; empty files,
#                       links and further names of a hard-linked file are left out by default, hidden entries
#                       are not (the corpora of make-dupes-corpora.sh have none); its groups are read from
#                       the results file it writes
# Which name of a hard-linked file a tool shows differs between tools (and jdupes or fdupes may show two
# names of one file when both match a third copy), so groups are compared as sets of files, a file being
# its device and inode. A second line says whether the groups also agree name for name. Last, each group's
# digest (as novra-bench prints it) is checked against the SHA-256 of its first file, read again here.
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
peers=${PEERS:-jdupes fdupes rmlint rdfind}
case " $peers " in *" jdupes "*) ;; *) peers="jdupes $peers" ;; esac
for tool in $peers python3; do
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

python3 - "$dir" "$runs" "$bench" "${NOVRA_BASELINE:-}" "$peers" <<'EOF'
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

root, runs, bench, baseline = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
peers = sys.argv[5].split()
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


def rdfind_groups(path):
    """Groups from rdfind's results file: a first occurrence with id N, its duplicates with id -N."""
    groups = {}
    with open(path, encoding="utf-8", errors="surrogateescape") as results:
        for line in results:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split(" ", 7)
            groups.setdefault(abs(int(fields[1])), []).append(fields[7])
    return [group for group in groups.values() if len(group) >= 2]


rdfind_results = os.path.join(workdir, "rdfind-results.txt")
tools = [("novra", [bench, "dupes", root], lambda out: json.loads(out)["groups"])]
if baseline:
    tools.append(("before", [baseline, "dupes", root], lambda out: json.loads(out)["groups"]))
tools += [
    ("jdupes", ["jdupes", "-q", "-r", "-A", root], blocks),
    ("fdupes", ["fdupes", "-q", "-r", "-A", "-n", root], blocks),
    ("rmlint", ["rmlint", "-T", "df", "-F", "-L", "-o", "fdupes:stdout", root], blocks),
    ("rdfind", ["rdfind", "-checksum", "sha256", "-outputname", rdfind_results, root],
     lambda out: rdfind_groups(rdfind_results)),
]
tools = [tool for tool in tools if tool[0] in ("novra", "before") or tool[0] in peers]


def run(argv):
    """Wall and processor (user + system) seconds of one run, and what it printed."""
    with tempfile.TemporaryFile(dir=workdir) as out:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=workdir, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode not in (0, 1):  # rmlint exits 1 when it found lint
            sys.exit(f"{argv[0]} failed with status {child.returncode}")
        out.seek(0)
        return elapsed, usage.ru_utime + usage.ru_stime, out.read().decode("utf-8", "surrogateescape")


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


results = {name: {"wall": [], "cpu": [], "own": [], "output": ""} for name, _, _ in tools}
for name, argv, _ in tools:
    run(argv)  # warm the cache and the tool
for _ in range(runs):
    for name, argv, _ in tools:
        wall, cpu, output = run(argv)
        results[name]["wall"].append(wall)
        results[name]["cpu"].append(cpu)
        results[name]["output"] = output
        if name in ("novra", "before"):
            own = json.loads(output).get("processorSeconds")
            if own is not None:
                results[name]["own"].append(own)
for name, _, parse in tools:
    results[name]["groups"] = parse(results[name]["output"])


def ratio(name, other, key):
    """The median of the rounds' ratios of `name` to `other`: runs of one round met the same machine."""
    return statistics.median(a / b for a, b in zip(results[name][key], results[other][key]))


ours = results["novra"]
reference_files, reference_names = by_file(ours["groups"]), by_name(ours["groups"])
median = statistics.median
print(f"corpus {root}, {runs} warm rounds, medians")
print(f"{'tool':8} {'wall s':>8} {'cpu s':>8} {'wall/novra':>10} {'cpu/novra':>9} {'groups':>7} {'files':>7}"
      f"  same groups (files)  same names")
for name, result in results.items():
    files = by_file(result["groups"])
    print(f"{name:8} {median(result['wall']):8.3f} {median(result['cpu']):8.3f} {ratio(name, 'novra', 'wall'):9.2f}x "
          f"{ratio(name, 'novra', 'cpu'):8.2f}x {len(result['groups']):7d} {sum(len(g) for g in result['groups']):7d}  "
          f"{'yes' if files == reference_files else 'NO':19}  "
          f"{'yes' if by_name(result['groups']) == reference_names else 'no'}")
    if files != reference_files:
        print(f"         {len(files - reference_files)} groups only in {name}, "
              f"{len(reference_files - files)} only in novra")
for name in [n for n in ("before", "novra") if n in results]:
    for peer in [p for p in ("jdupes", "rdfind") if p in results]:
        print(f"{name} vs {peer}: wall {ratio(name, peer, 'wall'):.2f}, cpu {ratio(name, peer, 'cpu'):.2f} "
              f"(< 1: less than {peer})")


def digest_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


# Each group's digest must be the SHA-256 of its files' content (the first file of each group is read again).
for name in [n for n in ("novra", "before") if n in results]:
    digests = json.loads(results[name]["output"]).get("digests")
    if digests is None:
        continue
    wrong = sum(1 for group, digest in zip(results[name]["groups"], digests) if digest_of(group[0]) != digest)
    print(f"{name} digests: {len(digests) - wrong} of {len(digests)} are the SHA-256 of their files")
# Our processor time without starting novra-bench (loading its libraries costs a fixed 0.1-0.2 s here, which
# the application pays once when it starts, not per search).
for name in [n for n in ("novra", "before") if n in results]:
    own = results[name]["own"]
    if own:
        print(f"{name} search alone: cpu {median(own):.3f} s; vs jdupes "
              f"{median(a / b for a, b in zip(own, results['jdupes']['cpu'])):.2f}" +
              (f", vs rdfind {median(a / b for a, b in zip(own, results['rdfind']['cpu'])):.2f}"
               if "rdfind" in results else ""))
summary = {name: {"wall": r["wall"], "cpu": r["cpu"], "groups": len(r["groups"])} for name, r in results.items()}
print(json.dumps(summary))
EOF
