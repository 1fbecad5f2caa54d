#!/usr/bin/env python3
"""Makes a dictd database N times the size of another: the texts N times
over in a plain .dict, each copy's headwords told apart by a suffix
(" 2", " 3", ...), so the result has N times the headwords and the text.

usage: import_scale.py INDEX DICT_DZ N OUT_STEM
"""

import gzip
import sys

B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
B64_VALUE = {c: i for i, c in enumerate(B64)}


def b64_number(text):
    n = 0
    for c in text:
        n = n * 64 + B64_VALUE[c]
    return n


def b64_text(n):
    out = B64[n % 64]
    n //= 64
    while n:
        out = B64[n % 64] + out
        n //= 64
    return out


def main():
    index_path, dict_path, times, stem = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    with gzip.open(dict_path, "rb") as f:
        data = f.read()
    lines = []
    with open(index_path, "rb") as f:
        for raw in f:
            parts = raw.rstrip(b"\n").split(b"\t")
            if len(parts) >= 3:
                lines.append((parts[0], b64_number(parts[1].decode()), b64_number(parts[2].decode())))
    with open(stem + ".dict", "wb") as out:
        for _ in range(times):
            out.write(data)
    with open(stem + ".index", "wb") as out:
        for k in range(times):
            suffix = b"" if k == 0 else b" %d" % (k + 1)
            for headword, offset, length in lines:
                if k > 0 and headword.startswith(b"00"):
                    continue
                out.write(headword + suffix + b"\t" + b64_text(offset + k * len(data)).encode()
                          + b"\t" + b64_text(length).encode() + b"\n")


if __name__ == "__main__":
    main()
