#!/usr/bin/env python3
# Usage: make_many_files.py DIR COUNT
# Fills DIR with COUNT small files whose names mix case and digit runs, which
# exercises the numeric, case-insensitive name order.
import os
import sys

folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    name = ("File%d.txt" if i % 3 == 0 else "file%d.dat") % i
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"x" * (i % 97))
