#!/usr/bin/env bash
# Builds a reproducible corpus for duplicate finders in DIR (which must not exist yet, or be empty):
# many small files of scattered sizes with some copies, same-size files with different contents, files of
# exactly 1 MiB and 1 MiB + 1, large files that share both ends but differ in the middle, large duplicates,
# hard links, empty files and hidden copies. The same DIR content comes out on every run.
#
# usage: bench/make-dupes-corpus.sh DIR        (CORPUS_SCALE=2 doubles the file counts, 0.5 halves them)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
  echo "$0: $dir exists and is not empty" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "$0: python3 is needed" >&2; exit 1; }
mkdir -p "$dir"

python3 - "$dir" "${CORPUS_SCALE:-1}" <<'EOF'
import os
import random
import struct
import sys

root, scale = sys.argv[1], float(sys.argv[2])
rng = random.Random(20240611)
BLOCK = 64 * 1024
MIB = 1024 * 1024
pool = [rng.randbytes(BLOCK) for _ in range(256)]


def content(identity, size, variant=0, variant_from=None, variant_to=None):
    """Pseudo-random bytes for one identity: equal identities give equal bytes. Blocks in
    [variant_from, variant_to) are stamped with `variant` as well, so contents can differ in the middle only."""
    parts = []
    for index in range((size + BLOCK - 1) // BLOCK):
        block = pool[(identity * 7919 + index * 104729) % 256]
        stamp_variant = variant if variant_from is not None and variant_from <= index < variant_to else 0
        stamp = struct.pack("<QQQ", identity, index, stamp_variant)
        if stamp_variant:  # also in the first byte, which survives truncating a last block to one byte
            stamp = bytes([(identity + stamp_variant) & 0xFF]) + stamp[1:]
        parts.append(stamp + block[len(stamp):])
    return b"".join(parts)[:size] if size % BLOCK else b"".join(parts)


folders = []
for top in range(8):
    for branch in range(12):
        depth = 1 + (top * 12 + branch) % 4
        path = os.path.join(root, f"project{top}", *[f"level{d}-{branch}" for d in range(depth)])
        folders.append(path)
        os.makedirs(path, exist_ok=True)
for hidden in (".cache/blobs", "project3/.git/objects"):
    os.makedirs(os.path.join(root, hidden), exist_ok=True)

counter = 0


def place(data, folder=None, prefix="f", hidden=False):
    global counter
    counter += 1
    folder = folder or rng.choice(folders)
    name = f"{'.' if hidden else ''}{prefix}{counter:06d}.bin"
    path = os.path.join(folder, name)
    with open(path, "wb") as out:
        out.write(data)
    return path


written = []
identity = 1


def fresh(size, **options):
    global identity
    identity += 1
    return content(identity, size, **options)


def count(n):
    return max(1, int(n * scale))


# Many small files of scattered sizes; about one in five is a copy of an earlier one.
small = []
for _ in range(count(40000)):
    if small and rng.random() < 0.2:
        data = rng.choice(small)
    else:
        data = fresh(int(2 ** rng.uniform(0, 18)))
        small.append(data)
    written.append(place(data, prefix="s"))

# Same size, different content: every one must be read, few are copies.
for _ in range(count(4000)):
    written.append(place(fresh(4096), prefix="p"))
page = fresh(4096)
for _ in range(count(300)):
    written.append(place(page, prefix="p"))

# Around the one-MiB limit of the partial digest.
for size in (MIB, MIB + 1):
    same = fresh(size)
    for _ in range(3):
        written.append(place(same, prefix="edge"))
    base_identity = identity + 1
    identity += 1
    for variant in range(1, 4):  # same bytes except the start of the last 64 KiB block
        last = (size - 1) // BLOCK
        written.append(place(content(base_identity, size, variant, last, last + 1), prefix="edge"))

# Medium files, some copied.
medium = []
for _ in range(count(300)):
    if medium and rng.random() < 0.3:
        data = rng.choice(medium)
    else:
        data = fresh(rng.randint(1, 8) * MIB + rng.randint(0, 4096))
        medium.append(data)
    written.append(place(data, prefix="m"))

# Large files sharing their first and last MiB but differing in the middle: read whole, never grouped.
middle_identity = identity + 1
identity += 1
size = 32 * MIB
for variant in range(1, count(24) + 1):
    written.append(place(content(middle_identity, size, variant, 16, size // BLOCK - 16), prefix="mid"))

# Large duplicates.
for _ in range(count(8)):
    data = fresh(rng.choice((64, 96, 128, 160)) * MIB)
    for _ in range(rng.choice((2, 3))):
        written.append(place(data, prefix="big"))

# Hard links, to copies and to unique files alike.
regular = sorted(written)
for i in range(count(300)):
    target = regular[rng.randrange(len(regular))]
    os.link(target, os.path.join(os.path.dirname(target), f"link{i:05d}.bin"))

# Empty files and hidden copies.
for _ in range(count(500)):
    place(b"", prefix="empty")
for _ in range(count(300)):
    place(rng.choice(small), hidden=True)
for _ in range(count(200)):
    place(rng.choice(small), folder=os.path.join(root, rng.choice((".cache/blobs", "project3/.git/objects"))))
EOF
du -sh "$dir" | sed 's/^/corpus: /'
