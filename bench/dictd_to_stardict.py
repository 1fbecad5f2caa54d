#!/usr/bin/env python3
"""Converts a dictd database (.index + .dict.dz) to a StarDict dictionary.

usage: dictd_to_stardict.py INDEX DICT_DZ OUT_DIR NAME

The StarDict .dict.dz is the dictd .dict.dz itself (both are dictzip files
of the same entry texts), so the offsets of the dictd index carry over
unchanged; only the .idx and the .ifo are written. The .idx is sorted the
way StarDict readers binary-search it: ASCII case folded first, then bytes.
The dictd bookkeeping headwords (00-database-*, 00-<name>-*) are left out.
"""

import os
import shutil
import struct
import sys

B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
B64_VALUE = {c: i for i, c in enumerate(B64)}


def b64_number(text):
    n = 0
    for c in text:
        n = n * 64 + B64_VALUE[c]
    return n


def read_index(path):
    entries = []
    with open(path, "rb") as f:
        for raw in f:
            fields = raw.rstrip(b"\r\n").split(b"\t")
            if len(fields) < 3 or fields[0].startswith(b"00-") or fields[0].startswith(b"00database"):
                continue
            entries.append((fields[0], b64_number(fields[1].decode()), b64_number(fields[2].decode())))
    return entries


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    index_path, dict_path, out_dir, name = argv[1:]
    entries = read_index(index_path)
    entries.sort(key=lambda e: (e[0].lower(), e[0]))
    os.makedirs(out_dir, exist_ok=True)
    idx = bytearray()
    for word, offset, size in entries:
        idx += word + b"\0" + struct.pack(">II", offset, size)
    with open(os.path.join(out_dir, name + ".idx"), "wb") as f:
        f.write(idx)
    shutil.copyfile(dict_path, os.path.join(out_dir, name + ".dict.dz"))
    with open(os.path.join(out_dir, name + ".ifo"), "w", encoding="utf-8") as f:
        f.write("StarDict's dict ifo file\n")
        f.write("version=2.4.2\n")
        f.write("wordcount=%d\n" % len(entries))
        f.write("idxfilesize=%d\n" % len(idx))
        f.write("bookname=%s\n" % name)
        f.write("sametypesequence=m\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
