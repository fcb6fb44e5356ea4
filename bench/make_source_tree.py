#!/usr/bin/env python3
# Usage: make_source_tree.py DIR [FLAT]
# Fills DIR (made if missing) with 100 folders of 100 files, 0 to 16 KiB of
# random bytes each, like a source tree; with FLAT, also 10,000 such files in
# that one folder. The same files on every run (seeded).
import os
import random
import sys

root = sys.argv[1]
rng = random.Random(7)
for d in range(100):
    folder = os.path.join(root, "dir%03d" % d)
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, "file%03d.txt" % f), "wb") as out:
            out.write(rng.randbytes(rng.randint(0, 16384)))
if len(sys.argv) > 2:
    flat = sys.argv[2]
    os.makedirs(flat)
    for n in range(10000):
        with open(os.path.join(flat, "file%05d.txt" % n), "wb") as out:
            out.write(rng.randbytes(rng.randint(0, 16384)))
