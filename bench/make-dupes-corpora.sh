#!/usr/bin/env bash
# Builds one of three reproducible corpora for bench/compare-dupes.sh in DIR (which must not exist yet, or be
# empty). Each stresses one side of a duplicate finder; the same DIR content comes out on every run, and
# every byte is written (no sparse files), so reads cost what they would on real files.
#
#   equal-sizes   4,944 files, about 4.9 GB: a few dozen sizes between 0.5 and 1.5 MiB, each shared by
#                 around a hundred files whose contents differ from the first byte; one in ten is a copy.
#   small-files   200,000 files of 1 to 16 KiB in 2,000 folders; about one in ten is a copy of another.
#   large-files   3.15 GiB in nine files of 270 to 445 MiB: three sizes, each held by two copies and a
#                 third file that differs from them in its last 64 KiB block only.
#   wide-files    96 files of 4 MiB (384 MiB) that share their size, their first page and their first and
#                 last MiB, and differ in the middle; about one in ten is a copy of another. More files
#                 than are ever read side by side agree that far, so each is digested whole.
#
# usage: bench/make-dupes-corpora.sh KIND DIR      (CORPUS_SCALE=0.5 halves the file counts or sizes)
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 equal-sizes|small-files|large-files|wide-files DIR" >&2
  exit 2
fi
kind=$1
dir=$2
case $kind in
  equal-sizes | small-files | large-files | wide-files) ;;
  *) echo "$0: unknown corpus $kind" >&2; exit 2 ;;
esac
if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
  echo "$0: $dir exists and is not empty" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "$0: python3 is needed" >&2; exit 1; }
mkdir -p "$dir"

python3 - "$kind" "$dir" "${CORPUS_SCALE:-1}" <<'EOF'
import os
import random
import struct
import sys

kind, root, scale = sys.argv[1], sys.argv[2], float(sys.argv[3])
rng = random.Random(20240612)
BLOCK = 64 * 1024
MIB = 1024 * 1024
pool = [rng.randbytes(BLOCK) for _ in range(512)]


def content(identity, size, last_variant=0):
    """Pseudo-random bytes for one identity: equal identities give equal bytes. Each 64 KiB block starts
    with the identity, so different identities differ from the first byte; `last_variant` changes the
    last block only."""
    parts = []
    blocks = (size + BLOCK - 1) // BLOCK
    for index in range(blocks):
        block = pool[(identity * 7919 + index * 104729) % len(pool)]
        variant = last_variant if index == blocks - 1 else 0
        stamp = struct.pack("<QQQ", identity, index, variant)
        parts.append(stamp + block[len(stamp):])
    return b"".join(parts)[:size]


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)


def count(n):
    return max(1, int(n * scale))


if kind == "equal-sizes":
    folders = [os.path.join(root, f"shoot{i // 8:02d}", f"card{i % 8}") for i in range(64)]
    for folder in folders:
        os.makedirs(folder)
    sizes = [MIB // 2 + rng.randrange(MIB) for _ in range(48)]
    originals = []
    for n in range(count(4944)):
        if originals and rng.random() < 0.1:
            identity, size = rng.choice(originals)
        else:
            identity, size = n + 1, rng.choice(sizes)
            originals.append((identity, size))
        write(os.path.join(folders[n % len(folders)], f"IMG_{n:05d}.raw"), content(identity, size))

elif kind == "small-files":
    folders = [os.path.join(root, f"top{i % 20:02d}", f"mid{i // 20 % 10}", f"leaf{i:04d}")
               for i in range(count(2000))]
    for folder in folders:
        os.makedirs(folder)
    originals = []
    for n in range(count(200000)):
        if originals and rng.random() < 0.1:
            data = rng.choice(originals)
        else:
            size = rng.randint(1024, 16 * 1024)
            head = struct.pack("<Q", n + 1)
            data = (head + rng.randbytes(size - len(head)))[:size]
            if len(originals) < 20000:
                originals.append(data)
            else:
                originals[rng.randrange(len(originals))] = data
        write(os.path.join(folders[n % len(folders)], f"f{n:06d}.dat"), data)

elif kind == "wide-files":
    for folder in ("a", "b"):
        os.makedirs(os.path.join(root, folder))
    size = max(3 * MIB, int(4 * MIB * scale)) // BLOCK * BLOCK
    base = bytearray(content(1, size))
    originals = []
    for n in range(96):
        if originals and rng.random() < 0.1:
            data = rng.choice(originals)
        else:
            # A variant of the base that differs only in the block in the middle.
            data = bytearray(base)
            middle = size // 2
            data[middle:middle + 16] = struct.pack("<QQ", n + 1, 0x5EED)
            data = bytes(data)
            originals.append(data)
        write(os.path.join(root, "ab"[n % 2], f"part{n:03d}.bin"), data)

else:  # large-files
    os.makedirs(os.path.join(root, "images"))
    os.makedirs(os.path.join(root, "backup"))
    for number, mib in enumerate((270, 360, 445)):
        size = int(mib * MIB * scale) // BLOCK * BLOCK
        identity = number + 1
        original = content(identity, size)
        write(os.path.join(root, "images", f"disk{number}.img"), original)
        write(os.path.join(root, "backup", f"disk{number}.img"), original)
        del original
        write(os.path.join(root, "backup", f"disk{number}-next.img"), content(identity, size, last_variant=1))
EOF
sync -f "$dir" 2>/dev/null || true
echo "corpus $kind: $(find "$dir" -type f | wc -l) files, $(du -sh "$dir" | cut -f1)"
