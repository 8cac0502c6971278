#!/bin/sh
# make-tree.sh DIR [LEAVES]: builds a test tree for the size benchmarks below DIR (which must not exist):
# LEAVES leaf folders (default 3000) of 60 to 140 files each, in a three-level tree, so about 300,000
# entries by default. File sizes vary from a few bytes to a few hundred KiB; some files have a second hard
# link and some folders hold symbolic links (also to a folder above them). Build it under /tmp, not in the
# repository. TREE_SIZES, a list of ten byte counts, replaces the chunk sizes below: "small" writes files of
# at most a few KiB, so that a tree of 1.6 million entries (LEAVES=16000) takes about 8 GB instead of 35 GB.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: make-tree.sh DIR [LEAVES]" >&2
    exit 2
fi
dir=$1
leaves=${2:-3000}
if [ -e "$dir" ]; then
    echo "make-tree.sh: $dir already exists" >&2
    exit 1
fi
mkdir -p "$dir"

# Chunk sizes of the files, picked per leaf folder: small files dominate, as in real homes.
case ${TREE_SIZES:-} in
    '') set -- 37 512 1500 3000 4096 7000 12000 40000 150000 600 ;;
    small) set -- 37 512 1500 3000 4096 100 700 2000 3500 12000 ;;
    *) set -- $TREE_SIZES ;;
esac
if [ $# -ne 10 ]; then
    echo "make-tree.sh: TREE_SIZES needs ten byte counts" >&2
    exit 2
fi
i=0
while [ "$i" -lt "$leaves" ]; do
    top=$((i % 10))
    middle=$((i / 10 % 10))
    leaf="$dir/top$top/middle$middle/leaf$i"
    mkdir -p "$leaf"
    count=$((60 + (i * 37) % 81))
    shift_by=$(((i * 7) % 10 + 1))
    size=$(eval echo \${$shift_by})
    # One process pair writes the whole folder: split cuts the stream into `count` files.
    head -c $((count * size)) /dev/zero | (cd "$leaf" && split -a 3 -b "$size" - file)
    if [ $((i % 20)) -eq 0 ]; then
        ln "$leaf/fileaaa" "$leaf/hardlink"
        ln -s .. "$leaf/up"
        ln -s fileaab "$leaf/alias"
    fi
    i=$((i + 1))
done
entries=$(find "$dir" | wc -l)
echo "made $dir: $entries entries"
