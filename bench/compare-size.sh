#!/bin/sh
# compare-size.sh DIR [RUNS]: measures DIR with novra-bench, `du -s -x -B1` and `gdu -n -p -s -x` RUNS
# times each (default 7) after one warm-up run each, and prints every tool's median time, its byte count
# and how many times slower it is than novra-bench.
#
# The byte counts differ by design: novra-bench adds the allocated size of regular files only, while du and
# gdu also count what folders and symbolic links occupy. The line "du minus folders and links" takes that
# share (from find) off du's figure; it equals novra-bench's figure when both count the same files.
#
# novra-bench is taken from $NOVRA_BENCH, else from build/bin beside this script's folder. gdu is installed
# with apt-get when missing.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: compare-size.sh DIR [RUNS]" >&2
    exit 2
fi
dir=$1
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
bench=${NOVRA_BENCH:-$here/../build/bin/novra-bench}
if [ ! -x "$bench" ]; then
    echo "compare-size.sh: $bench not found; build the project first or set NOVRA_BENCH" >&2
    exit 1
fi
if ! command -v gdu >/dev/null 2>&1; then
    apt-get install -y -q gdu >/dev/null
fi

now() { date +%s.%N; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run NAME COMMAND...: one timed run; appends "seconds bytes" to $scratch/NAME.
run() {
    name=$1
    shift
    start=$(now)
    output=$("$@")
    end=$(now)
    case $name in
        novra) bytes=$(printf '%s\n' "$output" | sed -n 's/.*"bytes": *\([0-9]*\).*/\1/p') ;;
        *) bytes=$(printf '%s\n' "$output" | awk 'NR == 1 { print $1 }') ;;
    esac
    echo "$start $end $bytes" | awk '{ printf "%.6f %s\n", $2 - $1, $3 }' >>"$scratch/$name"
}

measure_all() {
    run novra "$bench" size "$dir"
    run du du -s -x -B1 "$dir"
    run gdu gdu -n -p -s -x --no-prefix "$dir"
}

measure_all  # warm-up: every tool reads a cached tree
rm -f "$scratch/novra" "$scratch/du" "$scratch/gdu"
i=0
while [ "$i" -lt "$runs" ]; do
    measure_all
    i=$((i + 1))
done

median() { sort -n "$scratch/$1" | awk '{ t[NR] = $1 } END { if (NR % 2) print t[(NR + 1) / 2]; else printf "%.6f\n", (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
bytes_of() { awk 'NR == 1 { print $2 }' "$scratch/$1"; }

entries=$(find "$dir" -xdev | wc -l)
other=$(find "$dir" -xdev ! -type f -printf '%b\n' | awk '{ s += $1 } END { printf "%.0f\n", s * 512 }')
novra=$(median novra)
echo "folder: $dir ($entries entries), $runs warm runs each"
printf '%-10s %12s %16s %10s\n' tool median_s bytes vs_novra
for tool in novra du gdu; do
    m=$(median "$tool")
    printf '%-10s %12s %16s %10s\n' "$tool" "$m" "$(bytes_of "$tool")" "$(echo "$m $novra" | awk '{ printf "%.2fx", $1 / $2 }')"
done
echo "du minus folders and links: $(($(bytes_of du) - other)) bytes"
